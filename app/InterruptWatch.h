// Ctrl-C and SIGTERM during a long run. The first asks the run to stop and
// show what it has decoded; a second ends the program at once.
#pragma once

namespace app {

// Exit status of a run that was interrupted, as shells report Ctrl-C.
inline constexpr int InterruptedStatus = 130;

// Watches for the two signals while it lives; the handlers it replaced come
// back when it goes. One watch at a time.
class InterruptWatch {
public:
    InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    ~InterruptWatch();

    // A signal has come since the watch began.
    static bool Requested();
};

}  // namespace app
