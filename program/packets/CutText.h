// A text cut to fit a table's column: never inside a character (a µ is two
// bytes in UTF-8), and ending in "…" when cut, so a reader knows there was
// more. JSON and CSV carry texts whole; only tables cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packets {

// The longest texts a table shows whole, in bytes.
inline constexpr std::size_t TableTextBytes = 200;

// text itself when it fits in maxBytes; else its start and "…", no longer
// than maxBytes, written into scratch.
std::string_view CutText(std::string_view text, std::size_t maxBytes, std::string& scratch);

}  // namespace packets
