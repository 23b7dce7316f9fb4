// Count, extremes (with the sample each was seen at), mean and standard
// deviation of widths in samples, kept as sums: constant memory, nothing
// allocated per value.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace timing {

__extension__ typedef unsigned __int128 SquareSum;

class RunningStats {
public:
    void Add(std::uint64_t value, std::uint64_t at) {
        ++count;
        sum += value;
        sumSquares += static_cast<SquareSum>(value) * value;
        if (value < min) {
            min = value;
            minAt = at;
        }
        if (value > max) {
            max = value;
            maxAt = at;
        }
    }

    std::uint64_t Count() const { return count; }
    std::uint64_t Min() const { return count ? min : 0; }
    std::uint64_t Max() const { return max; }
    std::uint64_t MinAt() const { return minAt; }
    std::uint64_t MaxAt() const { return maxAt; }
    double Mean() const { return count ? static_cast<double>(sum) / count : 0.0; }
    // Population standard deviation.
    double Std() const {
        if (count == 0) return 0.0;
        const double mean = Mean();
        const double variance = static_cast<double>(sumSquares) / count - mean * mean;
        return variance > 0 ? std::sqrt(variance) : 0.0;
    }

private:
    std::uint64_t count = 0;
    std::uint64_t sum = 0;
    // Exact: an integer add per value, not a floating one (whose latency
    // chained every half-bit's statistics); as a double it is what a double
    // sum gave while that was exact (below 2^53), and closer beyond.
    SquareSum sumSquares = 0;
    std::uint64_t min = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t max = 0;
    std::uint64_t minAt = 0;
    std::uint64_t maxAt = 0;
};

}  // namespace timing
