#include "capture/TickScale.h"

#include <numeric>

#include "capture/DecimalNumber.h"

namespace capture {

// Rounding the reduced fraction gives the same sample as rounding the
// original: the remainder crosses half the divisor at the same point.
TickScale::TickScale(U64 scaleNumerator, U64 scaleDenominator) {
    const U64 common = std::gcd(scaleNumerator, scaleDenominator);
    numerator = scaleNumerator / common;
    denominator = scaleDenominator / common;
    half = denominator / 2;
    fastLimit = numerator == 0 ? ~U64{0} : (~U64{0} - half) / numerator;
}

std::optional<U64> TickScale::Wide(U64 ticks) const {
    return ScaleRounded(DecimalNumber{ticks, 0, false}, numerator, denominator);
}

}  // namespace capture
