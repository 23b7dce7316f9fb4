// The timing report as one JSON object, {"timing":{...}}, on one line.
#pragma once

#include <ostream>

#include "timing/ReportContext.h"
#include "timing/TimingAnalyzer.h"

namespace timing {

void WriteTimingJson(const TimingAnalyzer& timing, const ReportContext& context, std::ostream& out);

}  // namespace timing
