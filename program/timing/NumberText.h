// Numbers as a timing report prints them: counts with thousands separators,
// measurements with a fixed number of decimals.
#pragma once

#include <cstdint>
#include <string>

namespace timing {

// 81242 -> "81,242"
std::string Thousands(std::uint64_t value);
// 58.031 with 2 decimals -> "58.03"
std::string Fixed(double value, int decimals);
// As short as it can be, exact to a thousandth: 58 -> "58", 58.5 -> "58.5".
std::string Short(double value);

}  // namespace timing
