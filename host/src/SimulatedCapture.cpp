/*
 * Turns a plug-in's simulated signal into a Capture of a set length. The constructor settles the
 * rates, fetches the plug-in's first channel and opens the capture. GenerateTo then asks the
 * plug-in for more signal and moves the new edges out of the descriptor, and Finish fills up to
 * the length and completes the capture. The edges mode decides whether edges go into the capture
 * or reach the caller through the list that GenerateTo returns, which the next call reuses.
 */
#include "hostside/SimulatedCapture.h"

#include <algorithm>
#include <string>

#include "hostside/HostError.h"
#include "hostside/SimulationAccess.h"

namespace hostside {

namespace {

SimulationChannelDescriptor* FirstChannel(AnalyzerSession& session, U32 sampleRateHz) {
    // A target of sample 0 asks for the channel list rather than for a stretch of signal.
    const std::vector<SimulationChannelDescriptor*> channels =
        session.GenerateSimulation(0, sampleRateHz);
    if (channels.empty() || channels.front() == nullptr) {
        throw HostError("the plug-in \"" + session.Name() +
                        "\" offers no simulated channel; decode a capture file instead");
    }
    if (SimulationAccess::SampleRateOf(*channels.front()) == 0) {
        throw HostError("the plug-in \"" + session.Name() +
                        "\" gave its simulated channel no sample rate; set a simulation rate "
                        "above 0 Hz");
    }
    return channels.front();
}

}  // namespace

SimulatedCapture::SimulatedCapture(AnalyzerSession& session, U32 sampleRateHz, U64 lengthSamples,
                                   Edges edges)
    : session(session), length(lengthSamples), edges(edges) {
    session.SetSimulationSampleRate(sampleRateHz);
    descriptor = FirstChannel(session, sampleRateHz);
    // The plug-in may have been set up earlier at another rate: its channel's
    // own rate is the capture's.
    const U32 rate = SimulationAccess::SampleRateOf(*descriptor);
    session.SetSampleRate(rate);
    // Moving past sample 0 settles the level there (see the header).
    if (length > 0) AskPlugin(1);
    // The level is read after AskPlugin(1), since a Transition at sample 0 flips the initial level
    // instead of recording an edge.
    capture = std::make_shared<Capture>(rate, SimulationAccess::InitialLevelOf(*descriptor));
    AppendTaken();
}

Channel SimulatedCapture::SignalChannel() const {
    return SimulationAccess::ChannelOf(*descriptor);
}

void SimulatedCapture::AskPlugin(U64 targetSample) {
    const U64 before = SimulationAccess::CurrentSampleOf(*descriptor);
    if (before >= targetSample) return;
    const U32 rate = SimulationAccess::SampleRateOf(*descriptor);
    session.GenerateSimulation(targetSample, rate);
    // Falling short of the target is accepted, standing still is not: such a signal could not
    // reach the length however often it is asked.
    if (SimulationAccess::CurrentSampleOf(*descriptor) == before) {
        throw HostError("the simulated signal of \"" + session.Name() + "\" does not advance at " +
                        std::to_string(rate) + " Hz (its widths round to nothing); simulate at " +
                        std::to_string(session.MinimumSampleRateHz()) + " Hz or more");
    }
}

void SimulatedCapture::AppendTaken() {
    // Marks where this call's edges begin, so the cut and the append leave edges waiting from
    // earlier alone. With length 1000 and new edges 990, 1000 and 1010, just 990 stays.
    const std::size_t from = taken.size();
    SimulationAccess::TakeEdges(*descriptor, taken);
    // The last cycle overshoots the length: its edges from there on are dropped.
    taken.erase(std::lower_bound(taken.begin() + static_cast<std::ptrdiff_t>(from), taken.end(),
                                 length),
                taken.end());
    if (edges == Edges::InCapture) capture->AppendEdges(taken.data() + from, taken.size() - from);
    capture->ExtendTo(std::min(SimulationAccess::CurrentSampleOf(*descriptor), length));
}

const std::vector<U64>& SimulatedCapture::GenerateTo(U64 targetSample) {
    // Handed out, the constructor's edges wait in the list for the first call.
    if (edges == Edges::InCapture || handedOut) taken.clear();
    handedOut = true;
    // Comes after the clearing above: when edges are handed out, a first call can still return the
    // constructor's edges here, a later one an empty list.
    if (Done()) return taken;
    AskPlugin(std::min(targetSample, length));
    AppendTaken();
    return taken;
}

const std::vector<U64>& SimulatedCapture::Finish() {
    const std::vector<U64>& last = GenerateTo(length);
    // One request can leave the signal short of the length, so the capture is extended before it
    // is completed.
    capture->ExtendTo(length);
    capture->Complete();
    return last;
}

std::shared_ptr<Capture> SimulatedCapture::Simulate(AnalyzerSession& session, U32 sampleRateHz,
                                                    U64 lengthSamples) {
    SimulatedCapture simulated(session, sampleRateHz, lengthSamples);
    simulated.Finish();
    return simulated.GetCapture();
}

}  // namespace hostside
