/*
 * Compares each progress count with the last one seen: any change counts as input, and over a
 * second without one starts a pause, told once until a change ends it.
 */
#include "run/InputPauseWatch.h"

#include <utility>

namespace app {

InputPauseWatch::InputPauseWatch(std::string name, U32 rate)
    : source(std::move(name)), rateHz(rate) {}

std::optional<InputNote> InputPauseWatch::Look(U64 reached, U64 atSample) {
    const Steady::time_point now = Steady::now();
    const InputNote::WallClock::time_point wallNow = InputNote::WallClock::now();
    std::optional<InputNote> note;
    if (reached != lastReached) {
        if (quiet) {
            // Built before the updates below, while lastInputWall still holds the time of the last
            // input before the pause; quietAt is where the pause was noticed.
            note =
                InputNote{InputNote::Kind::Again, source, quietAt, rateHz, lastInputWall, wallNow};
            quiet = false;
        }
        lastReached = reached;
        lastInput = now;
        lastInputWall = wallNow;
    } else if (!quiet && now - lastInput > QuietAfter) {
        quiet = true;
        quietAt = atSample;
        note = InputNote{InputNote::Kind::Quiet, source, atSample, rateHz, lastInputWall, wallNow};
    }
    return note;
}

InputNote InputPauseWatch::BrokeOff(U64 atSample) const {
    return InputNote{InputNote::Kind::BrokeOff,  source, atSample, rateHz, lastInputWall,
                     InputNote::WallClock::now()};
}

}  // namespace app
