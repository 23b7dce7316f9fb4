#include "run/RunTap.h"

namespace app {

RunTap::RunTap(std::optional<std::uint64_t> maxPulseSamples, timing::TimingAnalyzer* analyzer)
    : timing(analyzer) {
    if (maxPulseSamples) filter.emplace(*maxPulseSamples);
}

hostside::EdgeBatch RunTap::Measure(std::span<const std::uint64_t> kept) {
    if (timing != nullptr && !kept.empty()) {
        timing->Feed(kept.data(), kept.size());
        if (publisher != nullptr) publisher->AfterBatch(*timing, kept.back());
    }
    if (observer != nullptr && !kept.empty()) observer->Edges(kept.data(), kept.size());
    if (watch != nullptr && !kept.empty()) watch->Edges(kept.data(), kept.size());
    return hostside::EdgeBatch{kept.data(), kept.size()};
}

hostside::EdgeBatch RunTap::Pass(const U64* edges, U64 count) {
    if (filter) return Measure(filter->Pass(edges, count));
    return Measure(std::span<const std::uint64_t>(edges, count));
}

hostside::EdgeBatch RunTap::Reach(U64 totalSamples) {
    const hostside::EdgeBatch kept =
        filter ? Measure(filter->Reach(totalSamples)) : hostside::EdgeBatch{nullptr, 0};
    if (observer != nullptr) observer->Reached(totalSamples);
    return kept;
}

hostside::EdgeBatch RunTap::Finish(U64 totalSamples) {
    const hostside::EdgeBatch last =
        filter ? Measure(filter->Finish()) : hostside::EdgeBatch{nullptr, 0};
    if (timing != nullptr) timing->Finish(totalSamples);
    if (observer != nullptr) observer->Finished(totalSamples);
    return last;
}

}  // namespace app
