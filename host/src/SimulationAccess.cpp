/*
 * Lets the host read a simulated channel's record and drain its finished edges, so that the
 * descriptor holds just what has not been taken yet.
 */
#include "hostside/SimulationAccess.h"

#include <algorithm>

#include "SimulationRecord.h"

Channel SimulationAccess::ChannelOf(const SimulationChannelDescriptor& descriptor) {
    return descriptor.record->channel;
}

U32 SimulationAccess::SampleRateOf(const SimulationChannelDescriptor& descriptor) {
    return descriptor.record->sampleRate;
}

BitState SimulationAccess::InitialLevelOf(const SimulationChannelDescriptor& descriptor) {
    return descriptor.record->initialLevel;
}

U64 SimulationAccess::CurrentSampleOf(const SimulationChannelDescriptor& descriptor) {
    return descriptor.record->currentSample;
}

// An edge at the current sample stays behind, because a second Transition there would still cancel
// it. With edges 10, 20 and 30 at current sample 30, 10 and 20 move to the end of out.
void SimulationAccess::TakeEdges(SimulationChannelDescriptor& descriptor, std::vector<U64>& out) {
    std::vector<U64>& edges = descriptor.record->edges;
    // Only the last edge can sit at the current sample: edges are ascending.
    const bool lastIsPending = !edges.empty() && edges.back() >= descriptor.record->currentSample;
    const auto taken = edges.end() - (lastIsPending ? 1 : 0);
    out.insert(out.end(), edges.begin(), taken);
    edges.erase(edges.begin(), taken);
}
