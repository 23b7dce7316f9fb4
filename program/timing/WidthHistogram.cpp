#include "timing/WidthHistogram.h"

#include <algorithm>
#include <cmath>

namespace timing {

WidthHistogram::WidthHistogram(SampleClock sampleClock)
    : clock(sampleClock), fineMax(clock.AtMost(FineLimitUs)) {
    // Past the fine bins, FineLimitUs + 1 up to CoarseLimitUs in whole
    // microseconds, then one overflow bin.
    bins.assign(fineMax + 1 + (CoarseLimitUs - FineLimitUs) + 1, 0);
}

std::uint64_t WidthHistogram::Count() const {
    std::uint64_t total = 0;
    for (std::uint64_t n : bins) total += n;
    return total;
}

double WidthHistogram::BinUs(std::size_t bin) const {
    if (bin <= fineMax) return clock.Us(bin);
    return static_cast<double>(FineLimitUs + (bin - fineMax));
}

std::uint64_t WidthHistogram::BinHigh(std::size_t bin) const {
    if (bin <= fineMax) return bin;
    if (bin + 1 == bins.size()) return UINT64_MAX;
    return clock.AtMost(FineLimitUs + (bin - fineMax));
}

std::uint64_t WidthHistogram::CountWithin(std::uint64_t low, std::uint64_t high) const {
    std::uint64_t total = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        const std::uint64_t binHigh = BinHigh(bin);
        if (binHigh < low) continue;
        if (binHigh > high) break;
        total += bins[bin];
    }
    return total;
}

double WidthHistogram::PercentileUs(double q) const {
    const std::uint64_t total = Count();
    if (total == 0) return 0.0;
    // Nearest rank: the smallest width with at least q of the widths at or below it.
    const auto rank = static_cast<std::uint64_t>(std::max(1.0, std::ceil(q * total)));
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        seen += bins[bin];
        if (seen >= rank) return BinUs(bin);
    }
    return BinUs(bins.size() - 1);
}

std::vector<std::uint64_t> WidthHistogram::CountsByUs(std::uint64_t fromUs,
                                                      std::uint64_t toUs) const {
    std::vector<std::uint64_t> counts(toUs > fromUs ? toUs - fromUs : 0, 0);
    for (std::size_t bin = 0; bin + 1 < bins.size(); ++bin) {
        if (bins[bin] == 0) continue;
        // Whole microseconds of the bin's width, as a reader of the plot counts them.
        const auto us = static_cast<std::uint64_t>(std::floor(BinUs(bin) + 1e-9));
        if (us >= fromUs && us < toUs) counts[us - fromUs] += bins[bin];
    }
    return counts;
}

}  // namespace timing
