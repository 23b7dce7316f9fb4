// What a run gives its outputs while it waits for results, beside the
// events: the timing measured so far (when an output asks for it), and an
// input that goes quiet or comes again (a pipe, a FIFO or a device), which
// an output shows itself or the run tells on standard error. Looked at on
// the run's thread, every time round its wait.
#pragma once

#include <optional>

#include "capture/CaptureReader.h"
#include "hostside/Capture.h"
#include "output/Output.h"
#include "run/InputPauseWatch.h"
#include "run/RunPlan.h"
#include "run/TimingPublisher.h"
#include "terminal/ProgressBar.h"

namespace app {

class LiveFeed {
public:
    LiveFeed(const RunPlan& plan, Output& outputs);

    // Where the measuring thread copies the measurement to; null when no output
    // asked for the timing so far.
    TimingPublisher* Publisher() { return wantsTiming ? &publisher : nullptr; }
    // Hands on what is new. The bar, if any, is cleared before a line on
    // standard error.
    void Look(const capture::CaptureReader& source, const hostside::Capture& capture,
              ProgressBar* progress);
    // Once the pass is over: input that came after a pause at its very end,
    // and an input that broke off where it is damaged.
    void Finish(const capture::CaptureReader& source, const hostside::Capture& capture,
                bool damaged);

private:
    void Tell(const InputNote& note, ProgressBar* progress);

    Output& outputs;
    bool wantsTiming;
    bool notesShown;
    TimingPublisher publisher;
    std::optional<InputPauseWatch> pauses;  // only for an input that may pause
};

}  // namespace app
