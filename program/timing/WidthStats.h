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

// The skew of bits of one kind: its statistics and how many exceed 3 and 6 µs
// (counted from the histogram when asked, not at every bit).
struct SkewStats {
    explicit SkewStats(SampleClock clock)
        : widths(clock), over3(clock.AtMost(3)), over6(clock.AtMost(6)) {}

    void Add(std::uint64_t skew, std::uint64_t at) { widths.Add(skew, at); }
    std::uint64_t Over3Count() const { return Over(over3); }
    std::uint64_t Over6Count() const { return Over(over6); }

    WidthStats widths;
    std::uint64_t over3;  // skews above this many samples exceed 3 µs
    std::uint64_t over6;

private:
    std::uint64_t Over(std::uint64_t samples) const {
        return widths.stats.Count() - widths.histogram.CountWithin(0, samples);
    }
};

}  // namespace timing
