// Drops pulses up to a width from a stream of edges, a pulse and its return
// together, as noise on the track shows them: two edges closer than the
// width both go. The later edge of a pair is only known when it comes, so
// the filter holds the newest edge back until the next edge, or the
// capture's length, shows it stands.
//
//   GlitchFilter filter(4);          // pulses up to 4 samples
//   auto kept = filter.Pass(edges, n);  // the edges that stand so far
//   kept = filter.Reach(totalSamples);  // and those the length confirms
//   kept = filter.Finish();             // the one still held
//
// The returned edges stay valid until the next call. Nothing is allocated
// per edge: the output buffer grows only for a batch larger than any before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace timing {

class GlitchFilter {
public:
    explicit GlitchFilter(std::uint64_t maxPulseSamples);

    std::span<const std::uint64_t> Pass(const std::uint64_t* edges, std::size_t count);
    std::span<const std::uint64_t> Reach(std::uint64_t totalSamples);
    std::span<const std::uint64_t> Finish();

    std::uint64_t MaxPulse() const { return maxPulse; }
    std::uint64_t Dropped() const { return dropped; }
    std::uint64_t WidestDropped() const { return widestDropped; }

private:
    std::uint64_t maxPulse;
    std::vector<std::uint64_t> out;
    bool holding = false;
    std::uint64_t held = 0;
    std::uint64_t dropped = 0;
    std::uint64_t widestDropped = 0;
};

}  // namespace timing
