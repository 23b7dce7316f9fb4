// Notices an input that goes quiet: a pipe, a FIFO or a device that has
// sent nothing for over a second is told once, and again when input comes
// back. Looked at by the run's thread as it waits for results; it watches
// how far the reading has come (bytes read and the capture's length), so
// the reader's own path is not touched.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "output/InputNote.h"

namespace app {

class InputPauseWatch {
public:
    static constexpr std::chrono::milliseconds QuietAfter{1000};

    InputPauseWatch(std::string source, U32 rateHz);

    // reached: anything that grows as input comes (bytes read, samples
    // reached); atSample: the capture's length now. A note when the input
    // has just gone quiet, or has just come again.
    std::optional<InputNote> Look(U64 reached, U64 atSample);
    // Once the reading has ended where the input is damaged, at atSample.
    InputNote BrokeOff(U64 atSample) const;

private:
    using Steady = std::chrono::steady_clock;

    std::string source;
    U32 rateHz;
    U64 lastReached = 0;
    Steady::time_point lastInput = Steady::now();
    InputNote::WallClock::time_point lastInputWall = InputNote::WallClock::now();
    bool quiet = false;
    U64 quietAt = 0;
};

}  // namespace app
