// State of one analyzer's worker run that its cursors share with the host:
// the stop flag the cursors poll, and the idle/ended flags the host waits on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class RunState {
public:
    // Cursor side: every edge has been consumed; blocks until the run stops.
    void IdleUntilStopped() {
        std::unique_lock<std::mutex> lock(mutex);
        idle = true;
        changed.notify_all();
        changed.wait(lock, [this] { return stop.load(std::memory_order_relaxed); });
    }

    // Wakes the idle wait (after stop is set).
    void WakeWaiters() {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }

    // Read by the worker at every stretch of edges its cursor takes: on a cache
    // line of its own, so that the host taking the mutex or waking a waiter
    // does not take it from the worker.
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::mutex mutex;  // guards idle, ended, failure
    std::condition_variable changed;
    bool idle = true;  // no run has started yet: nothing to wait for
    bool ended = true;
    bool framesReady = false;  // the frames a waiting reader asked for are committed
    std::string failure;
};
