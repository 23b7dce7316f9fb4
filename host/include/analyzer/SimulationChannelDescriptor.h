// Waveform of one simulated channel, written by a plug-in and read by the
// host: a channel, a sample rate, an initial level, then transitions and
// advances in time order.
#pragma once

#include <memory>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"

class SimulationRecord;

class ANALYZER_API SimulationChannelDescriptor {
public:
    SimulationChannelDescriptor();
    SimulationChannelDescriptor(const SimulationChannelDescriptor&) = delete;
    SimulationChannelDescriptor& operator=(const SimulationChannelDescriptor&) = delete;
    ~SimulationChannelDescriptor();

    void SetChannel(Channel& channel);
    void SetSampleRate(U32 sampleRateHz);
    void SetInitialBitState(BitState level);
    U64 GetCurrentSampleNumber() const;
    void Advance(U32 samples);
    void Transition();

private:
    friend class SimulationAccess;
    std::unique_ptr<SimulationRecord> record;
};
