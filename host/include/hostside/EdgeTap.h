// A stage between a capture's writer and its stored edges, for the program's
// own use of the edges in the same pass that feeds the plug-in: it sees every
// edge the writer appends, in order and on the writer's thread, before the
// capture stores it (so before any cursor reads or frees it), and returns the
// edges the capture stores. An observer returns its input; a filter may drop
// edges, and hold one back until it knows no later edge cancels it.
//
// A tap is called once per appended batch, never per edge, and only from the
// writer's thread: it needs no lock of its own.
#pragma once

#include "analyzer/AnalyzerTypes.h"

namespace hostside {

struct EdgeBatch {
    const U64* edges;
    U64 count;
};

class EdgeTap {
public:
    virtual ~EdgeTap() = default;

    // The writer's edges (strictly increasing, each at least 1); returns the
    // edges to store, strictly increasing, valid until the next call.
    virtual EdgeBatch Pass(const U64* edges, U64 count) = 0;
    // The capture holds totalSamples samples: no later edge comes before it.
    virtual EdgeBatch Reach(U64 totalSamples) = 0;
    // No edge comes any more; called once.
    virtual EdgeBatch Finish(U64 totalSamples) = 0;
};

}  // namespace hostside
