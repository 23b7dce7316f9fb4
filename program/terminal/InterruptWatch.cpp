#include "terminal/InterruptWatch.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "capture/ReadStop.h"

namespace app {

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
std::atomic<const char*> removedIfKilled{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

// Watches alive: the runs of several captures at once each make one inside
// the command's own.
std::mutex watchMutex;
int watches = 0;
struct sigaction previousInt;
struct sigaction previousTerm;

void OnSignal(int) {
    // Only async-signal-safe work here: a flag, or leaving at once.
    if (requested.exchange(true)) {
        if (const char* path = removedIfKilled.load()) unlink(path);
        _exit(InterruptedStatus);
    }
    // A read that waits on a silent pipe would not notice the flag.
    capture::StopReads();
}

}  // namespace

InterruptWatch::InterruptWatch() {
    std::lock_guard<std::mutex> lock(watchMutex);
    if (watches++ > 0) return;  // the outer watch holds the handlers
    requested.store(false);
    capture::PrepareReadStop();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits resume after the handler: the run notices the flag
    // itself, at its next look.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptWatch::~InterruptWatch() {
    std::lock_guard<std::mutex> lock(watchMutex);
    if (--watches > 0) return;
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

void InterruptWatch::RemoveIfKilled(const char* path) {
    removedIfKilled.store(path);
}

bool InterruptWatch::Requested() {
    return requested.load(std::memory_order_relaxed);
}

}  // namespace app
