// Level changes of one channel at sample times (from time stamps), on their
// way into a capture. Two changes at the same sample cancel, as a pulse
// shorter than one sample does; for that the newest edge stays here until a
// later sample comes, the rest is appended in batches.
#pragma once

#include <memory>
#include <vector>

#include "hostside/Capture.h"

namespace capture {

class LevelChanges {
public:
    LevelChanges();

    // Samples never decrease (the reader checks its time stamps). At sample 0
    // before any edge, the level is the capture's initial level.
    void Set(U64 sample, bool high);
    // The file holds this sample (its length is at least sample + 1).
    void Reach(U64 sample);
    // The file runs up to this sample (its length is at least sample).
    void ReachEnd(U64 sample);
    // Past sample 0: the initial level is settled.
    bool Settled() const { return settled; }

    std::shared_ptr<hostside::Capture> Attach(U32 sampleRateHz);
    // Appends what is held but the newest edge (which a change at its sample
    // may still cancel): the input pauses, and the run should see what came.
    void HandOn();
    // Appends everything, then completes (or fails) the capture.
    void Finish();
    void Fail(const std::string& reason);

private:
    void Flush(bool all);

    std::vector<U64> edges;
    bool initialLevel = false;
    bool level = false;
    bool settled = false;
    U64 length = 0;
    std::shared_ptr<hostside::Capture> capture;
};

}  // namespace capture
