// Statistics of one kind of width: sums for count, extremes, mean and
// deviation, and a histogram for percentiles and plots.
#pragma once

#include <cstdint>

#include "timing/RunningStats.h"
#include "timing/WidthHistogram.h"

namespace timing {

struct WidthStats {
    explicit WidthStats(SampleClock clock) : histogram(clock) {}

    void Add(std::uint64_t width, std::uint64_t at) {
        stats.Add(width, at);
        histogram.Add(width);
    }

    RunningStats stats;
    WidthHistogram histogram;
};

// The skew of bits of one kind: its statistics and how many exceed 3 and 6 µs.
struct SkewStats {
    explicit SkewStats(SampleClock clock)
        : widths(clock), over3(clock.AtMost(3)), over6(clock.AtMost(6)) {}

    void Add(std::uint64_t skew, std::uint64_t at) {
        widths.Add(skew, at);
        over3Count += skew > over3 ? 1 : 0;
        over6Count += skew > over6 ? 1 : 0;
    }

    WidthStats widths;
    std::uint64_t over3;  // skews above this many samples exceed 3 µs
    std::uint64_t over6;
    std::uint64_t over3Count = 0;
    std::uint64_t over6Count = 0;
};

}  // namespace timing
