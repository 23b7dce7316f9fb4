// The timing findings a pass keeps whole, for an output that shows each one
// (the view page marks every cutout and glitch).
#pragma once

#include <vector>

#include "timing/TimingAnalyzer.h"

namespace app {

struct RunFindings {
    std::vector<timing::CutoutSpan> cutouts;
    std::vector<timing::Glitch> glitches;
};

}  // namespace app
