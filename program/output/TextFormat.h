// Numbers and times as the analyzer library writes them for the user.
#pragma once

#include <string>

#include "analyzer/AnalyzerTypes.h"

namespace app {

std::string NumberText(U64 value, DisplayBase base, U32 bits);
// Seconds from the capture's first sample.
std::string TimeText(U64 sample, U32 sampleRateHz);

}  // namespace app
