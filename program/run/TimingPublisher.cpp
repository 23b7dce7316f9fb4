#include "run/TimingPublisher.h"

#include <utility>

namespace app {

void TimingPublisher::AfterBatch(const timing::TimingAnalyzer& analyzer, std::uint64_t reached) {
    const Clock::time_point now = Clock::now();
    if (now < due) return;
    due = now + Every;
    // Made before the lock: the run's thread never waits on the verdicts.
    monitor::TimingSoFar copy = monitor::MeasuredSoFar(analyzer, reached);
    const std::lock_guard<std::mutex> lock(mutex);
    fresh = std::move(copy);
}

std::optional<monitor::TimingSoFar> TimingPublisher::TakeNew() {
    const std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(fresh, std::nullopt);
}

}  // namespace app
