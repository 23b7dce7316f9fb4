// What the host reads from a simulated channel's descriptor.
//
// The descriptor's waveform becomes edges: a transition at sample s is an edge
// at s. A transition at the descriptor's very first sample (0) happens before
// any sample is taken, so it changes the initial level instead of making an
// edge. Two transitions at the same sample cancel.
#pragma once

#include <vector>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/SimulationChannelDescriptor.h"

class ANALYZER_API SimulationAccess {
public:
    static Channel ChannelOf(const SimulationChannelDescriptor& descriptor);
    static U32 SampleRateOf(const SimulationChannelDescriptor& descriptor);
    // The level at sample 0, after a transition at sample 0 if there was one.
    static BitState InitialLevelOf(const SimulationChannelDescriptor& descriptor);
    static U64 CurrentSampleOf(const SimulationChannelDescriptor& descriptor);
    // Moves the edges recorded since the last call to the end of out. An edge
    // at the current sample stays until the descriptor advances past it
    // (a later Transition there may still cancel it).
    static void TakeEdges(SimulationChannelDescriptor& descriptor, std::vector<U64>& out);
};
