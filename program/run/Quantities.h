// Parsing of the quantities a user types: sample rates ("1M", "4MHz",
// "2500000", "1.5 MHz") and durations ("100ms", "2s", "10min").
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Samples per second; throws UserError naming the text when it is not a rate
// or does not fit 32 bits.
std::uint32_t ParseSampleRate(const std::string& text);

// A duration in seconds; throws UserError when the text is not one.
double ParseDuration(const std::string& text);

}  // namespace app
