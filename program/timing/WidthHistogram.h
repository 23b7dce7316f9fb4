// Counts of widths, one bin a sample up to FineLimitUs (where every DCC
// half-bit that is not stretched falls), one bin a microsecond beyond that up
// to CoarseLimitUs (bin u holds the widths over u - 1 and at most u µs, so a
// limit of "at most u µs" is counted exactly), and one bin for the rest. Its
// size depends on the sample rate only, never on the capture's length:
// percentiles and counts against limits at sample resolution, in flat memory.
#pragma once

#include <cstdint>
#include <vector>

#include "timing/SampleClock.h"

namespace timing {

class WidthHistogram {
public:
    static constexpr std::uint64_t FineLimitUs = 250;
    static constexpr std::uint64_t CoarseLimitUs = 20'000;

    explicit WidthHistogram(SampleClock clock);

    void Add(std::uint64_t width) { ++bins[BinOf(width)]; }

    std::uint64_t Count() const;
    // The width (µs) at or below which a fraction q (0..1) of the widths lie,
    // nearest rank; a microsecond bin beyond FineLimitUs gives its upper edge.
    double PercentileUs(double q) const;
    // Widths from low to high samples, both included. Exact for any high, and
    // for a low up to the fine bins' end.
    std::uint64_t CountWithin(std::uint64_t low, std::uint64_t high) const;
    // Counts by whole microsecond, [fromUs, toUs): for drawing and printing.
    std::vector<std::uint64_t> CountsByUs(std::uint64_t fromUs, std::uint64_t toUs) const;

private:
    std::size_t BinOf(std::uint64_t width) const {
        if (width <= fineMax) return static_cast<std::size_t>(width);
        // Microseconds rounded up: over FineLimitUs, so at least FineLimitUs + 1.
        const std::uint64_t us = (width * 1'000'000 + clock.Rate() - 1) / clock.Rate();
        if (us > CoarseLimitUs) return bins.size() - 1;
        return static_cast<std::size_t>(fineMax + (us - FineLimitUs));
    }
    double BinUs(std::size_t bin) const;
    // The widest width in samples a bin holds.
    std::uint64_t BinHigh(std::size_t bin) const;

    SampleClock clock;
    std::uint64_t fineMax;  // widths up to this many samples have a bin each
    std::vector<std::uint64_t> bins;
};

}  // namespace timing
