// Half-bit widths as a text histogram, one row a microsecond around the one
// and the zero half-bit, with marks for the standards' windows that hold each
// width; at most 100 columns wide.
#pragma once

#include <ostream>

#include "timing/TimingAnalyzer.h"

namespace timing {

void WriteHistogramText(const TimingAnalyzer& timing, std::ostream& out);

}  // namespace timing
