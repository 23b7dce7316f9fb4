// The JSON of packets, of the layout and of the packet counts, as the JSON
// Lines output writes them. Appends to a string; one object, no newline.
#pragma once

#include <string>

#include "packets/Layout.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"

namespace packets {

// {"packet":N,"start":S,"end":E,"preamble":P,"bytes":[...],"checksum":"ok",
//  "faults":[...],"space":...,"kind":...,...,"text":"..."}
void AppendPacketJson(std::string& out, const Packet& packet, const Reading& reading);
// The meaning's members alone: "space":...,"address":...,...,"text":"..."
void AppendMeaningJson(std::string& out, const Meaning& meaning,
                       std::span<const std::uint8_t> data);
// "kinds":{...},"addresses":{...},"faulty":N
void AppendTallyJson(std::string& out, const PacketTally& tally);
// {"locos":[...],"accessories":[...],"cvs":[...]}
void AppendLayoutJson(std::string& out, const Layout& layout);

}  // namespace packets
