// Generator of the simulated DCC test signal: a fixed cycle of 480 half-bits
// (five packets and a short run of ones), appended whole until the channel
// reaches the sample the host asked for.
#pragma once

#include "analyzer/SimulationChannelDescriptor.h"

class RailsnoopSettings;

class RailsnoopSimulator {
public:
    RailsnoopSimulator() = default;

    void Setup(U32 simulationSampleRate, RailsnoopSettings* analyzerSettings);
    U32 Generate(U64 targetSample, U32 sampleRate, SimulationChannelDescriptor** simulationChannels);

private:
    RailsnoopSettings* settings = nullptr;
    U32 simulationSampleRateHz = 0;
    U64 zeroHalfWidth = 0;
    U64 oneHalfWidth = 0;
    SimulationChannelDescriptor descriptor;
};
