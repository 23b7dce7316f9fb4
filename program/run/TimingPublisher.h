// The timing measured so far, handed from the measuring thread to the run's
// thread, which gives it to the outputs (Output::WriteTimingSoFar). After a
// stretch of edges the measuring thread makes a copy when the last one is a
// tenth of a second old: the per-edge path is not touched, and the lock is
// taken only to hand a copy over.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "monitor/TimingSoFar.h"
#include "timing/TimingAnalyzer.h"

namespace app {

class TimingPublisher {
public:
    // On the measuring thread, after the measurement took a stretch whose
    // last edge is at reached.
    void AfterBatch(const timing::TimingAnalyzer& analyzer, std::uint64_t reached);
    // On the run's thread: the copy made since the last call, if any.
    std::optional<monitor::TimingSoFar> TakeNew();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto Every = std::chrono::milliseconds(100);

    Clock::time_point due{};  // the measuring thread's own
    std::mutex mutex;
    std::optional<monitor::TimingSoFar> fresh;  // under mutex
};

}  // namespace app
