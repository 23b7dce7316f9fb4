// What was measured at a fault, in words: "halves 58 and 66 µs, skew 8 µs >
// 6 µs", "half-bit 71 µs between the windows (one 52-64, zero 90-10000 µs)",
// "preamble 9 bits < 10". Built from the fault's widths and limit only, so
// every view says it the same way.
#pragma once

#include <cstdint>

#include "packets/MeaningText.h"
#include "packets/Packet.h"

namespace packets {

// Nothing when the fault carries no measurement.
void AddMeasurement(ShortText& text, const Fault& fault, std::uint32_t preambleBits);
bool HasMeasurement(const Fault& fault);

}  // namespace packets
