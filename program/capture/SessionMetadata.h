// The "metadata" file of a sigrok session: an INI text whose [device 1]
// section gives the sample rate, the sample size, the probe names (probeN
// names bit N - 1) and the prefix of the sample chunks.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

struct SessionMetadata {
    U32 sampleRateHz = 0;  // 0: none given
    unsigned unitSize = 0;
    std::string captureFile = "logic-1";
    std::vector<std::string> probeNames;  // in bit order, named probes only
    std::vector<unsigned> probeBits;      // the bit of each named probe
};

// Throws CaptureError naming fileName and the line for anything it cannot use.
SessionMetadata ParseSessionMetadata(const std::string& text, const std::string& fileName);

}  // namespace capture
