// Time stamps counted in ticks of one length turned into sample numbers,
// round(ticks * numerator / denominator) exactly as ScaleRounded gives it.
// The fraction is reduced once, so a stamp costs a multiplication (and a
// 64-bit division when the ratio is not whole); only a stamp too large for
// that takes the wide arithmetic.
#pragma once

#include <optional>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class TickScale {
public:
    TickScale() = default;
    TickScale(U64 numerator, U64 denominator);  // denominator > 0

    // Empty when the sample is beyond what 64 bits hold.
    std::optional<U64> Samples(U64 ticks) const {
        if (ticks <= fastLimit)
            return denominator == 1 ? ticks * numerator : (ticks * numerator + half) / denominator;
        return Wide(ticks);
    }

private:
    std::optional<U64> Wide(U64 ticks) const;

    U64 numerator = 0;
    U64 denominator = 1;
    U64 half = 0;
    U64 fastLimit = 0;  // ticks * numerator + half fits in 64 bits up to here
};

}  // namespace capture
