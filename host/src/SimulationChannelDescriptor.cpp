#include "analyzer/SimulationChannelDescriptor.h"

#include "SimulationRecord.h"

namespace {
// Room for a few cycles of a plug-in's pattern before the first reallocation.
constexpr std::size_t ReservedEdges = 4096;
}  // namespace

SimulationChannelDescriptor::SimulationChannelDescriptor()
    : record(std::make_unique<SimulationRecord>()) {
    record->edges.reserve(ReservedEdges);
}

SimulationChannelDescriptor::~SimulationChannelDescriptor() = default;

void SimulationChannelDescriptor::SetChannel(Channel& channel) {
    record->channel = channel;
}

void SimulationChannelDescriptor::SetSampleRate(U32 sampleRateHz) {
    record->sampleRate = sampleRateHz;
}

void SimulationChannelDescriptor::SetInitialBitState(BitState level) {
    record->initialLevel = level;
}

U64 SimulationChannelDescriptor::GetCurrentSampleNumber() const {
    return record->currentSample;
}

void SimulationChannelDescriptor::Advance(U32 samples) {
    record->currentSample += samples;
}

void SimulationChannelDescriptor::Transition() {
    SimulationRecord& r = *record;
    if (r.currentSample == 0) {
        // Before the first sample is taken: the channel simply starts at the other level.
        r.initialLevel = r.initialLevel == BitHigh ? BitLow : BitHigh;
    } else if (!r.edges.empty() && r.edges.back() == r.currentSample) {
        r.edges.pop_back();  // two flips at one sample leave the level as it was
    } else {
        r.edges.push_back(r.currentSample);
    }
}
