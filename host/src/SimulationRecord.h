// Inside of a SimulationChannelDescriptor: the waveform as edges not yet taken.
#pragma once

#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"

class SimulationRecord {
public:
    Channel channel;
    U32 sampleRate = 0;
    BitState initialLevel = BitLow;
    U64 currentSample = 0;
    std::vector<U64> edges;  // ascending; the host takes those before currentSample
};
