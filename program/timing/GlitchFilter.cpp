#include "timing/GlitchFilter.h"

#include <algorithm>

namespace timing {

GlitchFilter::GlitchFilter(std::uint64_t maxPulseSamples) : maxPulse(maxPulseSamples) {
    out.reserve(8192);
}

std::span<const std::uint64_t> GlitchFilter::Pass(const std::uint64_t* edges, std::size_t count) {
    if (out.capacity() < count + 1) out.reserve(count + 1);
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t edge = edges[i];
        if (holding) {
            if (edge - held <= maxPulse) {
                // A pulse: its edge and its return both go.
                holding = false;
                ++dropped;
                widestDropped = std::max(widestDropped, edge - held);
                continue;
            }
            out.push_back(held);
        }
        held = edge;
        holding = true;
    }
    return out;
}

std::span<const std::uint64_t> GlitchFilter::Reach(std::uint64_t totalSamples) {
    out.clear();
    // Any later edge is at totalSamples or beyond.
    if (holding && totalSamples > held + maxPulse) {
        out.push_back(held);
        holding = false;
    }
    return out;
}

std::span<const std::uint64_t> GlitchFilter::Finish() {
    out.clear();
    if (holding) out.push_back(held);
    holding = false;
    return out;
}

}  // namespace timing
