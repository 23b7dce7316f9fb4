// Where the packet decoder's frames and markers go: in a run of the plug-in,
// the host's results store; in a test, a list.
#pragma once

#include "analyzer/Frame.h"

namespace decoder {

class DecoderOutput {
public:
    // A finished frame: added, committed, and progress reported at its
    // endSample. Frames come in time order and are never changed after.
    virtual void AddFrame(const Frame& frame) = 0;
    virtual void AddMarker(U64 sample, MarkerType type) = 0;

protected:
    ~DecoderOutput() = default;
};

}  // namespace decoder
