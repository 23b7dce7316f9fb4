// Drops pulses up to a width from a stream of edges, a pulse and its return
// together, as noise on the track shows them. The shortest pulse goes first,
// and the level its removal leaves (the pulse and the levels on each side of
// it, now one) is measured again before the next shortest: so in levels of
// 60 | 4 | 1 | 52 µs with pulses up to 4 µs, the 1 µs dip goes and leaves
// 60 | 57, where taking the edges in their order would drop the 4 µs level and
// leave 65 | 52. Equal pulses go earliest first.
//
// A removal only reaches the levels next to it, so the edges between two
// levels longer than the width (a run of short levels) settle together and
// alone: the filter holds a run back until a long level, or the capture's
// length, closes it. The result does not depend on how the edges are cut
// into batches.
//
//   GlitchFilter filter(4);          // pulses up to 4 samples
//   auto kept = filter.Pass(edges, n);  // the edges that stand so far
//   kept = filter.Reach(totalSamples);  // and those the length confirms
//   kept = filter.Finish();             // those still held
//
// The returned edges stay valid until the next call. Nothing is allocated
// per edge: the buffers grow only for a batch larger than any before.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace timing {

class GlitchFilter {
public:
    // A run of short levels longer than this (noise, not a signal) is settled
    // in pieces of this many edges, each as if long levels bounded it.
    static constexpr std::size_t RunCapacity = 1024;

    explicit GlitchFilter(std::uint64_t maxPulseSamples);

    std::span<const std::uint64_t> Pass(const std::uint64_t* edges, std::size_t count);
    std::span<const std::uint64_t> Reach(std::uint64_t totalSamples);
    std::span<const std::uint64_t> Finish();

    std::uint64_t MaxPulse() const { return maxPulse; }
    std::uint64_t Dropped() const { return dropped; }
    std::uint64_t WidestDropped() const { return widestDropped; }

private:
    void Room(std::size_t edges);
    void RemovePulses();
    void Settle();
    void SettleFullRun();

    std::uint64_t maxPulse;
    std::unique_ptr<std::uint64_t[]> out;
    std::size_t outCapacity = 0;
    std::size_t kept = 0;  // in out, this call
    // Edges held back: each level between two of them is at most maxPulse.
    std::unique_ptr<std::uint64_t[]> run;
    std::size_t held = 0;
    std::uint64_t dropped = 0;
    std::uint64_t widestDropped = 0;
};

}  // namespace timing
