// The description of a run's capture that its outputs get first (the JSON
// Lines header), from the plan: source, format, rate, channels, reader.
#pragma once

#include "output/CaptureHeader.h"
#include "run/RunPlan.h"

namespace app {

CaptureHeader DescribeCapture(const RunPlan& plan);

}  // namespace app
