/*
 * Turns an InputNote into one sentence, either with its source in front or short, for a screen
 * that names the source elsewhere. Both forms choose their wording by kind and share three helpers
 * for wall-clock time, length of pause and place in the capture.
 */
#include "output/InputNote.h"

#include <cstdio>
#include <ctime>

namespace app {
namespace {

// "14:52:03.120", local time.
std::string WallClockText(InputNote::WallClock::time_point when) {
    const std::time_t seconds = InputNote::WallClock::to_time_t(when);
    // Only the part below a second is kept: 3120 ms since the epoch leaves 120.
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    // localtime_r fills this local struct, so no static buffer is shared between threads.
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03lld", local.tm_hour, local.tm_min,
                  local.tm_sec, millis < 0 ? millis + 1000 : millis);
    return text;
}

std::string QuietText(const InputNote& note) {
    char text[32];
    // For Quiet this is the pause up to when it was noticed; for Again, the whole pause.
    std::snprintf(text, sizeof text, "%.1f s",
                  std::chrono::duration<double>(note.now - note.lastInput).count());
    return text;
}

std::string CaptureTimeText(const InputNote& note) {
    char text[48];
    // The cast keeps the fraction: sample 12345678 at 1000000 Hz gives 12.345678. A rate of 0
    // prints 0.000000 instead of dividing by zero.
    std::snprintf(text, sizeof text, "%.6f s of the capture",
                  note.rateHz ? static_cast<double>(note.atSample) / note.rateHz : 0.0);
    return text;
}

}  // namespace

std::string InputNoteText(const InputNote& note) {
    if (note.kind == InputNote::Kind::BrokeOff) {
        return note.source + ": " + InputNoteShort(note) + "; what came before it is decoded";
    }
    if (note.kind == InputNote::Kind::Quiet) {
        return note.source + ": nothing came for " + QuietText(note) + " after " +
               WallClockText(note.lastInput) + ", at " + CaptureTimeText(note) +
               "; waiting for more (Ctrl-C ends the run)";
    }
    return note.source + ": input again at " + WallClockText(note.now) + " after " +
           QuietText(note) + " without, at " + CaptureTimeText(note);
}

std::string InputNoteShort(const InputNote& note) {
    if (note.kind == InputNote::Kind::BrokeOff) {
        return "broke off at " + WallClockText(note.now) + ", at " + CaptureTimeText(note);
    }
    if (note.kind == InputNote::Kind::Quiet) {
        return "nothing since " + WallClockText(note.lastInput) + ", at " + CaptureTimeText(note) +
               "; waiting for more";
    }
    return "came again at " + WallClockText(note.now) + " after " + QuietText(note) +
           " without, at " + CaptureTimeText(note);
}

}  // namespace app
