// Finds the channel of a capture file that carries the DCC signal: each
// channel's first edges are read with a reader of its own and their half-bit
// widths looked at.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"

namespace app {

struct ChannelActivity {
    unsigned index = 0;
    std::string name;
    U64 edges = 0;        // in the part read
    U64 samplesRead = 0;  // the length of that part
    bool dcc = false;
};

// open makes a fresh reader of the same file, of channelCount channels. Reads
// each channel up to its first few hundred edges or its first seconds,
// whichever comes first.
std::vector<ChannelActivity> ProbeChannels(
    const std::function<std::unique_ptr<capture::CaptureReader>()>& open, unsigned channelCount,
    U32 sampleRateHz);

}  // namespace app
