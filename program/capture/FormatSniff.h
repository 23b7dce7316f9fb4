// Which capture format a stream holds, told by its first bytes: a sigrok
// session is a zip ("PK\3\4"), a Value Change Dump text opens with a '$'
// keyword, other text is a CSV of transitions, and anything else raw samples.
#pragma once

#include <string>
#include <string_view>

namespace capture {

// True once start says which format it is (a byte no text has, a whole
// first line, a zip's signature).
bool StartTellsFormat(std::string_view start);
// "sr", "vcd", "csv" or "raw" for the first bytes of a stream (all of it
// when it is shorter than what StartTellsFormat wants).
std::string FormatOfStart(std::string_view start);

// The format of standard input, from its first bytes (kept for its reader).
std::string SniffStandardInput();

}  // namespace capture
