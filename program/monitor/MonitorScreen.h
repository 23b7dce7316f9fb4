// The live screen as lines of text, and the bytes that draw it over the last
// one in place: from the top left, each line cleared to its end, nothing
// below kept, and never a line end on the last row, so the terminal never
// scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor/MonitorBoard.h"

namespace monitor {

struct ScreenStatus {
    std::string source;             // "examples/captures/decoder_2_light.sr", "device 'fx2lafw'"
    std::uint64_t totalSamples = 0;  // 0: not known (a pipe, a device until Ctrl-C)
    std::string pace;               // "playing at 10x", "following the input", ...
    bool paused = false;
    bool keys = true;  // keys are read (a terminal to read them from)
    // The timing is measured (not below the plug-in's rate, where the
    // coarse reader reads packets and bit timing is not judged).
    bool timingMeasured = true;
    // What the input did, when it paused: "quiet since 14:52:03.120, at
    // 12.345678 s of the capture"; empty while it never has.
    std::string input{};
};

std::vector<std::string> ScreenLines(const MonitorBoard& board, const ScreenStatus& status);

// What to write to draw lines on a terminal of rows x columns: lines cut to
// the width (counted in characters), and the last rows say how many more
// lines a taller terminal would show.
std::string DrawInPlace(const std::vector<std::string>& lines, unsigned rows, unsigned columns);

}  // namespace monitor
