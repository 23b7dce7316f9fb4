// What a run reads, said before its results so that a consumer of the stream
// can turn sample numbers into times as they come: the source, its format,
// the sample rate, the channels by role and the reader of the track signal.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace app {

struct CaptureHeader {
    struct Channel {
        std::string role;  // "dcc"
        unsigned index = 0;
        std::string name;
    };
    std::string source;  // the file as named, "standard input", "device 'fx2lafw'", "simulated"
    std::string format;  // "sr", "vcd", "csv", "raw", "device", "simulated"
    U32 sampleRateHz = 0;
    U64 samples = 0;  // the length when known before reading, else 0 (left out)
    std::vector<Channel> channels;
    std::string reader;  // "plug-in" or "coarse"
};

// {"capture":{"source":...,"format":...,"sampleRate":...,"channels":{"dcc":{"index":0,"name":"D0"}},"reader":"plug-in"}}
std::string CaptureHeaderJson(const CaptureHeader& header);

}  // namespace app
