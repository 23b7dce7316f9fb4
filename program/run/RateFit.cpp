#include "run/RateFit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/ChannelWatcher.h"
#include "coarse/CoarseReader.h"

namespace app {

namespace {

// Enough widths to judge by: a few dozen packets.
constexpr std::size_t WidthsLookedAt = 4096;
constexpr std::size_t FewestWidths = 64;
// Nearly every width a half-bit, with ones and zeros among them as in any DCC signal.
constexpr double FittingShare = 0.9;
constexpr double FewestOnes = 0.25;
// Every packet has zero bits (its start bit, a byte's separator); a square
// wave that is all ones at some rate is no DCC.
constexpr double FewestZeros = 0.05;

// What sigrok's devices and our simulator sample at.
constexpr std::array<U32, 30> UsualRates = {
    20'000,     25'000,     40'000,     50'000,     62'500,      100'000,    125'000,    200'000,
    250'000,    500'000,    800'000,    1'000'000,  1'500'000,   2'000'000,  2'500'000,  3'000'000,
    4'000'000,  5'000'000,  6'000'000,  8'000'000,  10'000'000,  12'000'000, 16'000'000, 20'000'000,
    24'000'000, 25'000'000, 32'000'000, 50'000'000, 100'000'000, 200'000'000};

class WidthCollector : public capture::ChannelWatcher {
public:
    explicit WidthCollector(unsigned channel) : channel(channel) {}

    void Edge(unsigned edgeChannel, U64 sample) override {
        if (edgeChannel != channel) return;
        if (seen && widths.size() < WidthsLookedAt) widths.push_back(sample - last);
        seen = true;
        last = sample;
    }
    bool Reached(U64) override { return widths.size() < WidthsLookedAt; }

    std::vector<U64> widths;

private:
    unsigned channel;
    bool seen = false;
    U64 last = 0;
};

struct Fit {
    double share = 0;  // of the widths that are half-bits
    double ones = 0;   // of the widths that are one half-bits
    double zeros = 0;  // of the widths that are zero half-bits
};

// The half-bits a decoder accepts, widened by one sample each way.
Fit FitAt(const std::vector<U64>& widths, U32 rateHz) {
    const double sampleUs = 1e6 / rateHz;
    std::size_t ones = 0, zeros = 0;
    for (U64 width : widths) {
        const double us = static_cast<double>(width) * sampleUs;
        if (us >= 52 - sampleUs && us <= 64 + sampleUs) ++ones;
        if (us >= 90 - sampleUs && us <= 10000 + sampleUs) ++zeros;
    }
    const double count = static_cast<double>(widths.size());
    return {static_cast<double>(ones + zeros) / count, static_cast<double>(ones) / count,
            static_cast<double>(zeros) / count};
}

bool Fits(const Fit& fit) {
    return fit.share >= FittingShare && fit.ones >= FewestOnes && fit.zeros >= FewestZeros;
}

}  // namespace

U32 RateTheWidthsFit(capture::CaptureReader& reader, unsigned channel, U32 rateHz) {
    WidthCollector collector(channel);
    try {
        reader.Watch(rateHz, collector);
    } catch (const capture::CaptureError&) {
        // A damaged input: judge by what came before the damage.
    }
    const std::vector<U64>& widths = collector.widths;
    if (widths.size() < FewestWidths || Fits(FitAt(widths, rateHz))) return 0;
    U32 best = 0;
    Fit bestFit;
    for (U32 rate : UsualRates) {
        if (rate < coarse::MinimumRateHz) continue;
        const Fit fit = FitAt(widths, rate);
        if (Fits(fit) && (fit.share > bestFit.share ||
                          (fit.share == bestFit.share && fit.ones > bestFit.ones))) {
            best = rate;
            bestFit = fit;
        }
    }
    return best;
}

U32 RateTheWidthsFit(const std::function<std::unique_ptr<capture::CaptureReader>()>& reopen,
                     unsigned channel, U32 rateHz) {
    if (!reopen) return 0;
    try {
        const std::unique_ptr<capture::CaptureReader> reader = reopen();
        return reader ? RateTheWidthsFit(*reader, channel, rateHz) : 0;
    } catch (const capture::CaptureError&) {
        return 0;
    }
}

}  // namespace app
