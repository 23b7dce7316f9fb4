// Half-bit widths as a text histogram, one row a microsecond around the one
// and the zero half-bit, with marks for the standards' windows that hold each
// width; at most 100 columns wide.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "timing/TimingAnalyzer.h"

namespace timing {

// The rows of one class: a count for each microsecond from fromUs to toUs,
// and what lies below and above them.
struct HistogramRows {
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = 0;
    std::uint64_t below = 0;
    std::vector<std::uint64_t> counts;  // fromUs first
    std::uint64_t above = 0;
};

// The one half-bits from 50 to 66 µs; the zero half-bits (the stretched
// ones included) from 88 to 120 µs: the rows the text report shows.
HistogramRows OneHalfRows(const TimingAnalyzer& timing);
HistogramRows ZeroHalfRows(const TimingAnalyzer& timing);

void WriteHistogramText(const TimingAnalyzer& timing, std::ostream& out);

}  // namespace timing
