// Decimal numbers read exactly ("0.000058", "1.5", "2e-6"): a mantissa and a
// power of ten, so time stamps and rates convert to samples without the
// rounding a double would bring.
#pragma once

#include <optional>
#include <string_view>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

struct DecimalNumber {
    U64 mantissa = 0;
    int exponent = 0;  // value = mantissa * 10^exponent
    bool negative = false;
};

// 10^exponent in T; the caller keeps it within T (19 for U64, 38 for 128 bits).
template <typename T = U64>
constexpr T PowerOfTen(unsigned exponent) {
    T value = 1;
    while (exponent-- > 0) value *= 10;
    return value;
}

// The whole text must be the number: optional sign, digits with an optional
// point, optional exponent. Digits past the nineteenth significant one are
// rounded away (far below any sample).
std::optional<DecimalNumber> ParseDecimal(std::string_view text);

// round(|number| * numerator / denominator); nullopt when it does not fit 64 bits.
std::optional<U64> ScaleRounded(const DecimalNumber& number, U64 numerator, U64 denominator = 1);

}  // namespace capture
