// Names and plain-language texts of what the decoders said.
#pragma once

#include <string>
#include <string_view>

#include "railcom/CutoutAnswer.h"
#include "railcom/PacketContext.h"

namespace railcom {

// The datagram's name: "adr_high", "pom", "dyn", "srq", ...
std::string_view DatagramWord(DatagramName name);
// What it says, read in the context of the packet before the cutout:
// "CV 8 = 145", "speed 56 km/h", "service request from accessory 12".
std::string DatagramText(const Datagram& datagram, const PacketContext& context);
// "invalid_code", "framing_error", "outside_window", ...
std::string_view AnswerFaultWord(AnswerFaultType type);
// The quirks met, as words joined by ", " (empty: none).
std::string QuirkText(std::uint16_t quirks);

}  // namespace railcom
