// The timing findings a pass keeps whole, for an output that shows each one
// (the view page marks every cutout; its glitches it gathers itself).
#pragma once

#include <vector>

#include "timing/TimingAnalyzer.h"

namespace app {

struct RunFindings {
    std::vector<timing::CutoutSpan> cutouts;
};

}  // namespace app
