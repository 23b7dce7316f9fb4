#include "timing/GlitchFilter.h"

#include <algorithm>

namespace timing {

GlitchFilter::GlitchFilter(std::uint64_t maxPulseSamples)
    : maxPulse(maxPulseSamples), run(std::make_unique<std::uint64_t[]>(RunCapacity)) {
    Room(8192);
}

void GlitchFilter::Room(std::size_t edges) {
    if (edges <= outCapacity) return;
    out = std::make_unique<std::uint64_t[]>(edges);
    outCapacity = edges;
}

std::span<const std::uint64_t> GlitchFilter::Pass(const std::uint64_t* edges, std::size_t count) {
    Room(count + RunCapacity);
    kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t edge = edges[i];
        if (held != 0 && edge - run[held - 1] > maxPulse) {
            if (held == 1) {  // the common case: a level between two long ones
                out[kept++] = run[0];
                run[0] = edge;
                continue;
            }
            Settle();
        }
        if (held == RunCapacity) [[unlikely]] {
            SettleFullRun();
        }
        run[held++] = edge;
    }
    return {out.get(), kept};
}

std::span<const std::uint64_t> GlitchFilter::Reach(std::uint64_t totalSamples) {
    kept = 0;
    // Any later edge is at totalSamples or beyond: the level after the run is long.
    if (held != 0 && totalSamples > run[held - 1] + maxPulse) Settle();
    return {out.get(), kept};
}

std::span<const std::uint64_t> GlitchFilter::Finish() {
    kept = 0;
    Settle();
    return {out.get(), kept};
}

// The levels before the run's first edge and after its last are long (or the
// capture's edges), so a removal there leaves a long level, never a pulse.
void GlitchFilter::RemovePulses() {
    for (;;) {
        std::size_t shortest = held;
        std::uint64_t width = maxPulse + 1;
        for (std::size_t i = 0; i + 1 < held; ++i) {
            const std::uint64_t level = run[i + 1] - run[i];
            if (level < width) {
                width = level;
                shortest = i;
            }
        }
        if (shortest == held) return;
        std::copy(run.get() + shortest + 2, run.get() + held, run.get() + shortest);
        held -= 2;
        ++dropped;
        widestDropped = std::max(widestDropped, width);
    }
}

void GlitchFilter::Settle() {
    RemovePulses();
    std::copy(run.get(), run.get() + held, out.get() + kept);
    kept += held;
    held = 0;
}

// The last edge left opens the short level that is still coming, so it stays
// held as the first of the next piece.
void GlitchFilter::SettleFullRun() {
    RemovePulses();
    if (held == 0) return;
    std::copy(run.get(), run.get() + held - 1, out.get() + kept);
    kept += held - 1;
    run[0] = run[held - 1];
    held = 1;
}

}  // namespace timing
