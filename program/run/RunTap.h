// The program's tap on a run's capture: on the reader's thread, before the
// plug-in's cursor reads (and frees) them, every edge goes first through the
// glitch filter of --ignore-pulses, if asked for; a copy of the edges it keeps
// goes to the timing measurement on its own thread (MeasuringThread), if
// asked for. The plug-in decodes the edges the filter keeps, and timing
// measures the same edges, in the same pass.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "hostside/EdgeTap.h"
#include "run/MeasuringThread.h"
#include "output/Output.h"
#include "timing/GlitchFilter.h"

namespace app {

// Another reader of the track's edges as they pass (where the track went
// quiet, for the decoders' answers), on the reader's thread.
class EdgeObserver {
public:
    virtual ~EdgeObserver() = default;
    virtual void Edges(const U64* edges, U64 count) = 0;
    virtual void Reached(U64 totalSamples) = 0;
    virtual void Finished(U64 totalSamples) = 0;
};

class RunTap : public hostside::EdgeTap {
public:
    // maxPulseSamples: drop pulses up to this width; measuring: the thread
    // that measures the kept edges (may be null).
    RunTap(std::optional<std::uint64_t> maxPulseSamples, MeasuringThread* measuring);

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override;
    hostside::EdgeBatch Reach(U64 totalSamples) override;
    hostside::EdgeBatch Finish(U64 totalSamples) override;

    // Null when no pulses are dropped.
    const timing::GlitchFilter* Filter() const { return filter ? &*filter : nullptr; }
    // Set before the run starts; sees the edges the filter keeps.
    void SetObserver(EdgeObserver* edgeObserver) { observer = edgeObserver; }
    // Set before the run starts; an output's watch of the edges the filter keeps.
    void SetWatch(EdgeWatch* edgeWatch) { watch = edgeWatch; }

private:
    hostside::EdgeBatch Measure(std::span<const std::uint64_t> kept);

    std::optional<timing::GlitchFilter> filter;
    MeasuringThread* measuring;
    EdgeObserver* observer = nullptr;
    EdgeWatch* watch = nullptr;
};

}  // namespace app
