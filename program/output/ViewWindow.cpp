/*
 * Each batch of edges goes whole to the summary, and its part inside the window also to a timing
 * analyzer, which Open gives to the track alone, and only for a cut window.
 */
#include "output/ViewWindow.h"

#include <algorithm>

namespace app {

void ViewWindow::Open(SampleWindow asked, U64 layoutEnd, U32 rateHz, bool cut) {
    for (EdgeGather* edges : {&track, &railP, &railN}) {
        edges->summary.emplace(asked.first, asked.end, layoutEnd);
        edges->window = asked;
    }
    glitches.summary.emplace(asked.first, asked.end, layoutEnd);
    if (cut) track.timing = std::make_unique<timing::TimingAnalyzer>(rateHz);
}

void ViewWindow::EdgeGather::Edges(const U64* edges, U64 count) {
    if (!summary) return;
    summary->Add(edges, count);
    if (!timing) return;
    // The binary searches need ascending edges. Window [100, 200) feeds edges at 100 and 199 but
    // not 200.
    const U64* from = std::lower_bound(edges, edges + count, window.first);
    const U64* to = std::lower_bound(from, edges + count, window.end);
    if (to > from) timing->Feed(from, static_cast<std::size_t>(to - from));
}

const view::EdgeSummary* ViewWindow::RailEdges(bool p) const {
    const EdgeGather& rail = p ? railP : railN;
    return rail.summary ? &*rail.summary : nullptr;
}

timing::TimingAnalyzer* ViewWindow::Timing(U64 end) {
    if (!track.timing) return nullptr;
    track.timing->Finish(end);
    return track.timing.get();
}

}  // namespace app
