#include "app/SimulatedSignal.h"

#include <algorithm>

#include "app/UserError.h"
#include "hostside/SimulationAccess.h"

namespace app {

namespace {
// A tenth of a second at 1 MHz: the first frames show at once, and each call
// into the plug-in still does a fair amount of work.
constexpr U64 IncrementSamples = 100000;
}  // namespace

SimulatedSignal::SimulatedSignal(hostside::AnalyzerSession& session, U64 totalSamples,
                                 U32 sampleRateHz)
    : session(session), totalSamples(totalSamples), sampleRateHz(sampleRateHz) {
    session.SetSimulationSampleRate(sampleRateHz);
}

SimulationChannelDescriptor& SimulatedSignal::Descriptor() {
    if (descriptor == nullptr) {
        const auto descriptors = session.GenerateSimulation(totalSamples ? 1 : 0, sampleRateHz);
        if (descriptors.empty() || descriptors.front() == nullptr) {
            throw UserError("the plug-in produced no simulated channel; check --plugin");
        }
        descriptor = descriptors.front();
    }
    return *descriptor;
}

BitState SimulatedSignal::InitialLevel() {
    return SimulationAccess::InitialLevelOf(Descriptor());
}

bool SimulatedSignal::Next(std::vector<U64>& edges, U64& reached) {
    edges.clear();
    if (target >= totalSamples) {
        return false;
    }
    SimulationChannelDescriptor& channel = Descriptor();
    target = std::min(totalSamples, target + IncrementSamples);
    session.GenerateSimulation(target, sampleRateHz);
    SimulationAccess::TakeEdges(channel, edges);
    // The plug-in appends whole cycles, so the last one overshoots the end.
    edges.erase(std::lower_bound(edges.begin(), edges.end(), totalSamples), edges.end());
    reached = std::min(SimulationAccess::CurrentSampleOf(channel), totalSamples);
    return true;
}

}  // namespace app
