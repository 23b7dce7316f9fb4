// The timing report's histograms as one SVG picture: one half-bits, zero
// half-bits and bit skews, each with the standards' windows drawn as bands
// behind the bars, axes in microseconds, titles and counts. Needs nothing
// beyond the standard library; opens in any browser.
#pragma once

#include <ostream>
#include <string>

#include "timing/TimingAnalyzer.h"

namespace timing {

void WriteTimingPlot(const TimingAnalyzer& timing, const std::string& title, std::ostream& out);

}  // namespace timing
