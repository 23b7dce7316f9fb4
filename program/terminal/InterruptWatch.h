// Ctrl-C and SIGTERM during a long run. The first asks the run to stop and
// show what it has decoded; a second ends the program at once.
#pragma once

#include <stdexcept>
#include <string>

namespace app {

// Exit status of a run that was interrupted, as shells report Ctrl-C.
inline constexpr int InterruptedStatus = 130;

// Work that a signal stopped once the run was over (the page being written,
// say): what says so, ending the program with InterruptedStatus.
class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(const std::string& what) : std::runtime_error(what) {}
};

// Watches for the two signals while it lives; the handlers it replaced come
// back when it goes. Watches nest, from any thread: the outermost installs
// the handlers and starts with no signal seen, the others share it.
class InterruptWatch {
public:
    InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    ~InterruptWatch();

    // A signal has come since the watch began.
    static bool Requested();
    // A file that a second signal, which ends the program at once, removes
    // first (an output still under its temporary name); nullptr for none. The
    // text must stay valid while it is set.
    static void RemoveIfKilled(const char* path);
};

}  // namespace app
