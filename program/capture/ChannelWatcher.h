// What sees every channel of a capture in one pass over the input, as the
// search for the channel that carries DCC does: each channel's edges, and
// how far the input has been read.
#pragma once

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class ChannelWatcher {
public:
    virtual ~ChannelWatcher() = default;
    // A channel's level at sample 0, before its edges (a channel never told
    // starts low).
    virtual void Start(unsigned /*channel*/, bool /*high*/) {}
    // An edge of channel at sample; per channel the samples increase.
    virtual void Edge(unsigned channel, U64 sample) = 0;
    // Every channel has been read up to sample; false: enough is seen, the
    // reading stops there.
    virtual bool Reached(U64 sample) = 0;
};

}  // namespace capture
