// The timing report as text for a terminal of 100 columns: half-bit
// statistics, skews, preambles and packets, cutouts, glitches, the lead-in,
// the compliance table with one verdict a standard, and a histogram.
#pragma once

#include <ostream>

#include "timing/ReportContext.h"
#include "timing/TimingAnalyzer.h"

namespace timing {

void WriteTimingText(const TimingAnalyzer& timing, const ReportContext& context, std::ostream& out);

}  // namespace timing
