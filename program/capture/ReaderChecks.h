// Checks every reader makes before it creates a capture.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

// More channels than any logic analyzer records: a text capture declaring
// more is not one, and the channel search (which reads the file once a
// channel) would take hours over it.
inline constexpr std::size_t MaxChannels = 1024;

// Throws CaptureError for a channel index past the list or a rate of 0.
void CheckOpenArguments(const std::string& name, const std::vector<std::string>& channels,
                        unsigned channelIndex, U32 sampleRateHz);

}  // namespace capture
