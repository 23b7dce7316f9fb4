/*
 * Turns the decoder's pulse limits from microseconds into whole sample counts at the given rate,
 * with relaxed windows that enclose the standard ones.
 */
#include "timing/DecoderWindows.h"

namespace timing {
namespace {

std::uint64_t Truncated(std::uint32_t rateHz, std::uint64_t us) {
    return std::uint64_t{rateHz} * us / 1'000'000;
}

}  // namespace

DecoderWindows StandardProfileWindows(std::uint32_t rateHz) {
    auto w = [rateHz](std::uint64_t minUs, std::uint64_t maxUs) {
        return Window{Truncated(rateHz, minUs), Truncated(rateHz, maxUs)};
    };
    DecoderWindows windows;
    windows.zeroHalf = w(90, 10'000);
    windows.oneHalf = w(52, 64);
    windows.zeroBitMax = Truncated(rateHz, 12'000);
    windows.oneSkewMax = Truncated(rateHz, 6);
    windows.minPreambleBits = 10;
    windows.relaxedZeroHalf = w(80, 15'000);
    windows.relaxedOneHalf = w(46, 70);
    windows.oneSkewLimit = Truncated(rateHz, 10);
    windows.zeroBitLimit = Truncated(rateHz, 20'000);
    windows.shortestPreambleBits = 6;
    return windows;
}

}  // namespace timing
