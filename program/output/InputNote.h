// An input that went quiet, came again, or broke off: a pipe whose writer
// sent nothing for a while, or a device that did; one that ended where it
// is damaged (a session cut short, a device that stopped sending). Told with where the capture had
// come to (a pause takes wall time, not signal time: the capture goes on from the same sample) and
// the wall-clock times, so it can be set beside the writer's own log.
#pragma once

#include <chrono>
#include <string>

#include "analyzer/AnalyzerTypes.h"

namespace app {

struct InputNote {
    enum class Kind { Quiet, Again, BrokeOff };
    using WallClock = std::chrono::system_clock;

    Kind kind = Kind::Quiet;
    std::string source;  // "standard input", "device 'demo'", a FIFO's path
    U64 atSample = 0;    // the capture's length when the input went quiet or broke off
    U32 rateHz = 0;
    WallClock::time_point lastInput;  // the last input before the pause
    // Quiet: when the pause was noticed; Again: when input came again;
    // BrokeOff: when the reading ended.
    WallClock::time_point now;
};

// "standard input: nothing came for 1.0 s after 14:52:03.120, at 12.345678 s
// of the capture; waiting for more (Ctrl-C ends the run)"
// "standard input: input again at 14:52:06.340 after 3.2 s without, at
// 12.345678 s of the capture"
// "standard input: broke off at 14:52:09.004, at 12.345678 s of the capture;
// what came before it is decoded"
std::string InputNoteText(const InputNote& note);
// The same without the source, for a screen that names it: "nothing since
// 14:52:03.120, at 12.345678 s of the capture; waiting for more", "came
// again at 14:52:06.340 after 3.2 s without, at 12.345678 s of the capture",
// "broke off at 14:52:09.004, at 12.345678 s of the capture"
std::string InputNoteShort(const InputNote& note);

}  // namespace app
