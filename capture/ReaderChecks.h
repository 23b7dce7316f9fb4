// Checks every reader makes before it creates a capture.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

// Throws CaptureError for a channel index past the list or a rate of 0.
void CheckOpenArguments(const std::string& name, const std::vector<std::string>& channels,
                        unsigned channelIndex, U32 sampleRateHz);

}  // namespace capture
