#include "run/RunTap.h"

namespace app {

RunTap::RunTap(std::optional<std::uint64_t> maxPulseSamples, MeasuringThread* measuringThread)
    : measuring(measuringThread) {
    if (maxPulseSamples) filter.emplace(*maxPulseSamples);
}

hostside::EdgeBatch RunTap::Measure(std::span<const std::uint64_t> kept) {
    // Handed before the capture stores them: the measurement has been given
    // every edge the plug-in can read (the fault notes wait on that).
    if (measuring != nullptr && !kept.empty()) measuring->Hand(kept.data(), kept.size());
    if (observer != nullptr && !kept.empty()) observer->Edges(kept.data(), kept.size());
    if (watch != nullptr && !kept.empty()) watch->Edges(kept.data(), kept.size());
    return hostside::EdgeBatch{kept.data(), kept.size()};
}

hostside::EdgeBatch RunTap::Pass(const U64* edges, U64 count) {
    const hostside::EdgeBatch kept = filter ? Measure(filter->Pass(edges, count))
                                            : Measure(std::span<const std::uint64_t>(edges, count));
    // A measurement that ran out of memory ends the reading, as it did when
    // it measured on the reader's thread (Finish must not throw).
    if (measuring != nullptr) measuring->RethrowFailure();
    return kept;
}

hostside::EdgeBatch RunTap::Reach(U64 totalSamples) {
    const hostside::EdgeBatch kept =
        filter ? Measure(filter->Reach(totalSamples)) : hostside::EdgeBatch{nullptr, 0};
    if (observer != nullptr) observer->Reached(totalSamples);
    if (measuring != nullptr) measuring->RethrowFailure();
    return kept;
}

hostside::EdgeBatch RunTap::Finish(U64 totalSamples) {
    const hostside::EdgeBatch last =
        filter ? Measure(filter->Finish()) : hostside::EdgeBatch{nullptr, 0};
    if (measuring != nullptr) measuring->Finish(totalSamples);
    if (observer != nullptr) observer->Finished(totalSamples);
    return last;
}

}  // namespace app
