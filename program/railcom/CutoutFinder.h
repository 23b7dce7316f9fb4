// Finds where the track went quiet on one probe across the rails: a level far
// longer than any half-bit of a packet's preamble (the booster let go of the
// rails, which the probe reads as one level). With the edge before it, and
// the one before that when that one closes a stub too short for a half-bit
// (the cutout started inside the half-bit after the end bit), the packet's
// end bit can be placed: whichever of those closed it.
#pragma once

#include <cstdint>

namespace railcom {

struct LongLevel {
    std::uint64_t beforeStart = 0;  // the edge before start (0: none)
    std::uint64_t start = 0;        // the edge the long level begins at
    std::uint64_t end = 0;          // the edge it ends at
};

class CutoutFinder {
public:
    // Longer than any preamble half-bit; shorter than any cutout.
    static constexpr unsigned LongLevelUs = 300;
    static constexpr unsigned LongestUs = 1000;

    explicit CutoutFinder(std::uint32_t sampleRateHz)
        : longMin(std::uint64_t{sampleRateHz} * LongLevelUs / 1'000'000),
          longMax(std::uint64_t{sampleRateHz} * LongestUs / 1'000'000) {}

    template <typename Sink>
    void Edge(std::uint64_t sample, Sink&& found) {
        const std::uint64_t width = sample - last;
        if (width >= longMin && width <= longMax && last != 0) {
            found(LongLevel{beforeLast, last, sample});
        }
        beforeLast = last;
        last = sample;
    }

private:
    std::uint64_t longMin, longMax;
    std::uint64_t last = 0, beforeLast = 0;
};

}  // namespace railcom
