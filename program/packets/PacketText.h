// Texts of a whole packet: what is wrong with it ("checksum BAD (expected
// 0x43)", "preamble 9: too few", "broken after 2 bytes", "bit timing in byte
// 2"), and its meaning or, when it has none, what is wrong.
#pragma once

#include "packets/MeaningText.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"

namespace packets {

// Every fault of the packet, once per kind and place, "; " between them;
// empty for a packet without fault.
ShortText FaultText(const Packet& packet);
// "loco 3: speed 12/28 forward", or the faults of a packet without meaning.
ShortText PacketSummaryText(const Packet& packet, const Reading& reading);

}  // namespace packets
