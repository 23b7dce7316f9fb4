/*
 * Maps wall time to samples through one anchor, start, the wall time at which sample 0 would have
 * been due. WaitFor sets it on its first call and sleeps until its sample is due, SampleNow reads
 * it the other way, and SetPaused shifts it, all under the mutex.
 */
#include "monitor/Playback.h"

#include <cstdint>
#include <thread>

namespace monitor {

Playback::Playback(std::uint32_t sampleRateHz, double speedFactor)
    : rateHz(sampleRateHz), speed(speedFactor) {}

void Playback::SetPaused(bool pause) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (pause == paused.load()) return;
    const Clock::time_point now = Clock::now();
    if (pause) {
        pausedSince = now;
    } else if (started) {
        // Started at 10 s, paused at 12 s and resumed at 15 s, start becomes 13 s, so the signal
        // goes on from 2 s.
        start += now - pausedSince;  // the signal's clock stood still meanwhile
    }
    paused.store(pause);
}

std::uint64_t Playback::SampleNow() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (speed <= 0) return UINT64_MAX;
    if (!started) return 0;
    const Clock::time_point now = paused.load() ? pausedSince : Clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * speed * rateHz);
}

void Playback::WaitFor(std::uint64_t sample, const std::function<bool()>& stop) {
    using namespace std::chrono_literals;
    for (;;) {
        if (stop()) return;
        Clock::duration left{};
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const Clock::time_point now = Clock::now();
            if (!started) {
                started = true;
                // Set back so that the first sample asked for is due at once: sample 3,000,000 at
                // 1 MHz and speed 2 puts start 1.5 s ago.
                start = now - std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(
                                      speed > 0 ? static_cast<double>(sample) / rateHz / speed : 0));
            }
            if (!paused.load()) {
                // Tested only when not paused, so a pause holds an unpaced run too.
                if (speed <= 0) return;
                const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(
                                                 static_cast<double>(sample) / rateHz / speed));
                if (due <= now) return;
                left = due - now;
            } else {
                left = 20ms;
            }
        }
        // Sleeps without the lock and in short steps, so that a pause, a resume or stop() is
        // noticed soon even when the sample is far off.
        std::this_thread::sleep_for(std::min<Clock::duration>(left, 20ms));
    }
}

}  // namespace monitor
