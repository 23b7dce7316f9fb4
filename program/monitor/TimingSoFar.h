// The timing measured so far, as the live screen shows it: each standard's
// verdict in the timing report's own words, and the glitches. A copy made
// from the measurement by the thread that feeds it, so the screen draws it
// without touching the measurement itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timing/TimingAnalyzer.h"

namespace monitor {

struct TimingSoFar {
    bool measured = false;      // false: nothing measured yet
    std::uint64_t reached = 0;  // the sample the measurement has come to
    // "meets RCN-210 decoder timing: yes", one a standard, as `timing` ends.
    std::vector<std::string> verdicts;
    std::uint64_t glitches = 0;      // pulses under 20 µs
    std::uint64_t widestGlitch = 0;  // samples
    timing::Glitch lastGlitch{};
};

// The measurement as it stands; reached: the last sample it has seen.
TimingSoFar MeasuredSoFar(const timing::TimingAnalyzer& analyzer, std::uint64_t reached);

}  // namespace monitor
