// Widths in samples against limits in microseconds, exactly: a width w is at
// least a µs when w * 1e6 >= a * rate, so every comparison is done in whole
// samples computed once (no rounding of the measured width).
#pragma once

#include <cstdint>

namespace timing {

class SampleClock {
public:
    explicit SampleClock(std::uint32_t rateHz) : rate(rateHz) {}

    std::uint32_t Rate() const { return rate; }
    double Us(std::uint64_t samples) const { return static_cast<double>(samples) * 1e6 / rate; }
    double Seconds(std::uint64_t samples) const { return static_cast<double>(samples) / rate; }
    // The fewest samples that last at least us.
    std::uint64_t AtLeast(std::uint64_t us) const { return (us * rate + 999'999) / 1'000'000; }
    // The most samples that last at most us.
    std::uint64_t AtMost(std::uint64_t us) const { return us * rate / 1'000'000; }
    // Widths below this last less than us.
    std::uint64_t Under(std::uint64_t us) const { return AtLeast(us); }
    // The microseconds one sample lasts.
    double ResolutionUs() const { return 1e6 / rate; }

private:
    std::uint32_t rate;
};

}  // namespace timing
