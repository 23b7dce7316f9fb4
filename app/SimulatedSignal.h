// The plug-in's simulated signal, cut to a chosen length and handed out in
// increments of edges, so that neither the decoder nor a file writer waits
// for the whole signal or holds it in memory.
#pragma once

#include <vector>

#include "hostside/AnalyzerSession.h"

namespace app {

class SimulatedSignal {
public:
    SimulatedSignal(hostside::AnalyzerSession& session, U64 totalSamples, U32 sampleRateHz);

    // The level at sample 0. The signal's first transition falls on sample 0,
    // so the level is known only once the first stretch is generated.
    BitState InitialLevel();
    // Replaces edges with the next increment's (all below TotalSamples) and
    // returns the sample the signal now reaches; false once it reached the end.
    bool Next(std::vector<U64>& edges, U64& reached);

    U64 TotalSamples() const { return totalSamples; }
    U32 SampleRate() const { return sampleRateHz; }

private:
    SimulationChannelDescriptor& Descriptor();

    hostside::AnalyzerSession& session;
    U64 totalSamples;
    U32 sampleRateHz;
    U64 target = 0;
    SimulationChannelDescriptor* descriptor = nullptr;
};

}  // namespace app
