// Playing a capture file at its own pace: each event waits until the wall
// clock has caught up with its time in the signal, divided by the speed.
// Pausing stops the signal's clock; the time paused is not made up after.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace monitor {

class Playback {
public:
    // speed 0: as fast as the input reads (no waiting).
    Playback(std::uint32_t sampleRateHz, double speed);

    // Waits until the signal's sample may be shown; returns early once
    // stop() says so (checked every few milliseconds). Called by one thread.
    void WaitFor(std::uint64_t sample, const std::function<bool()>& stop);
    // The sample the clock has come to (every sample when there is no pace).
    std::uint64_t SampleNow();
    void SetPaused(bool paused);
    bool Paused() const { return paused.load(); }

private:
    using Clock = std::chrono::steady_clock;

    std::uint32_t rateHz;
    double speed;
    std::mutex mutex;
    bool started = false;
    Clock::time_point start;        // wall time of the signal's first sample shown, paused time added
    Clock::time_point pausedSince;  // under mutex
    std::atomic<bool> paused{false};
};

}  // namespace monitor
