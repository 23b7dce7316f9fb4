#include "capture/ReadStop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace capture {

namespace {

std::atomic<bool> stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The write end wakes a poll on the read end; it is never drained, so every
// waiting read and every later one sees it until the stop is cleared.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
std::once_flag made;

void DrainWake() {
    char bytes[64];
    while (::read(wakeRead.load(), bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void PrepareReadStop() {
    std::call_once(made, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead.store(ends[0]);
            wakeWrite.store(ends[1]);
        }
    });
    stopped.store(false);
    if (wakeRead.load() >= 0) DrainWake();
}

void StopReads() {
    stopped.store(true);
    const int wake = wakeWrite.load();
    if (wake >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake, &byte, 1);
    }
}

bool ReadsStopped() {
    return stopped.load();
}

bool Readable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

void WaitReadable(int fd, const std::string& name) {
    // What has come is read even after a stop: only a read that would wait
    // for more ends.
    if (Readable(fd)) return;
    for (;;) {
        if (stopped.load()) throw ReadStopped(name);
        pollfd watched[2] = {{fd, POLLIN, 0}, {wakeRead.load(), POLLIN, 0}};
        // Without the wake-up pipe (none could be made) a stop is seen within
        // a tenth of a second.
        const int ready = ::poll(watched, watched[1].fd >= 0 ? 2 : 1, watched[1].fd >= 0 ? -1 : 100);
        if (ready < 0 && errno != EINTR) return;  // the read itself reports the error
        if (stopped.load()) throw ReadStopped(name);
        if (ready > 0 && watched[0].revents != 0) return;
    }
}

}  // namespace capture
