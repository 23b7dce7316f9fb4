/*
 * Converts a profile's µs limits into sample counts for one rate, and adds the relaxed windows and
 * hard limits that are the same for every profile.
 */
#include "timing/DecoderWindows.h"

namespace timing {
namespace {

std::uint64_t Truncated(std::uint32_t rateHz, std::uint64_t us) {
    // Widened before multiplying, since 2400000 Hz times 10000 µs exceeds 32 bits. At that rate 52
    // µs is 124.8 samples, cut to 124.
    return std::uint64_t{rateHz} * us / 1'000'000;
}

}  // namespace

DecoderWindows StandardProfileWindows(std::uint32_t rateHz) {
    return ProfileWindows(rateHz, StandardProfileUs);
}

DecoderWindows StrictProfileWindows(std::uint32_t rateHz) {
    return ProfileWindows(rateHz, StrictProfileUs);
}

DecoderWindows ProfileWindows(std::uint32_t rateHz, const ProfileUs& profile) {
    auto w = [rateHz](std::uint64_t minUs, std::uint64_t maxUs) {
        return Window{Truncated(rateHz, minUs), Truncated(rateHz, maxUs)};
    };
    DecoderWindows windows;
    windows.zeroHalf = w(profile.zeroHalfMin, profile.zeroHalfMax);
    windows.oneHalf = w(profile.oneHalfMin, profile.oneHalfMax);
    windows.zeroBitMax = Truncated(rateHz, profile.zeroBitMax);
    windows.oneSkewMax = Truncated(rateHz, profile.oneSkewMax);
    windows.minPreambleBits = profile.minPreambleBits;
    // From here on only the rate matters, not the profile.
    windows.relaxedZeroHalf = w(80, 15'000);
    windows.relaxedOneHalf = w(46, 70);
    windows.oneSkewLimit = Truncated(rateHz, 10);
    windows.zeroBitLimit = Truncated(rateHz, 20'000);
    windows.shortestPreambleBits = 6;
    return windows;
}

}  // namespace timing
