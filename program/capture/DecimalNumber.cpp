#include "capture/DecimalNumber.h"

namespace capture {
namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr U64 MantissaLimit = 1000000000000000000ull;  // 10^18: one more digit still fits

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits into the mantissa; returns how many digits were seen. The
// first digit past the precision is kept in firstDropped (-1: none yet), to
// round by.
std::size_t ReadDigits(std::string_view text, std::size_t& at, DecimalNumber& number,
                       bool fraction, int& firstDropped) {
    std::size_t seen = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++seen) {
        if (number.mantissa < MantissaLimit && firstDropped < 0) {
            number.mantissa = number.mantissa * 10 + static_cast<U64>(text[at] - '0');
            if (fraction) --number.exponent;
            continue;
        }
        if (firstDropped < 0) firstDropped = text[at] - '0';
        if (!fraction) ++number.exponent;  // an integer digit past the precision still counts
    }
    return seen;
}

std::optional<int> ReadExponent(std::string_view text, std::size_t& at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at])) return std::nullopt;
    int value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (value > 10000) return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

// 10^exponent, or nullopt past the largest power of ten that 128 bits hold.
std::optional<Wide> WidePowerOfTen(int exponent) {
    if (exponent > 38) return std::nullopt;
    return PowerOfTen<Wide>(static_cast<unsigned>(exponent));
}

}  // namespace

std::optional<DecimalNumber> ParseDecimal(std::string_view text) {
    DecimalNumber number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        number.negative = text[at++] == '-';
    int firstDropped = -1;
    std::size_t digits = ReadDigits(text, at, number, false, firstDropped);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += ReadDigits(text, at, number, true, firstDropped);
    }
    if (digits == 0) return std::nullopt;
    // Rounded, not cut: a time just past the largest sample must not fall
    // back inside it.
    if (firstDropped >= 5) ++number.mantissa;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const std::optional<int> exponent = ReadExponent(text, at);
        if (!exponent) return std::nullopt;
        number.exponent += *exponent;
    }
    if (at != text.size()) return std::nullopt;
    return number;
}

std::optional<U64> ScaleRounded(const DecimalNumber& number, U64 numerator, U64 denominator) {
    if (denominator == 0) return std::nullopt;
    if (number.mantissa == 0 || numerator == 0) return 0;
    Wide value = static_cast<Wide>(number.mantissa) * numerator;
    Wide divisor = denominator;
    if (number.exponent >= 0) {
        const std::optional<Wide> power = WidePowerOfTen(number.exponent);
        // mantissa * numerator < 2^128; a power that overflows it is too large anyway.
        if (!power || value > ~Wide{0} / *power) return std::nullopt;
        value *= *power;
    } else {
        const std::optional<Wide> power = WidePowerOfTen(-number.exponent);
        if (!power) return 0;  // smaller than 10^-38 of a sample
        if (divisor > ~Wide{0} / *power) return 0;
        divisor *= *power;
    }
    const Wide rounded = (value + divisor / 2) / divisor;
    if (rounded > static_cast<Wide>(~U64{0})) return std::nullopt;
    return static_cast<U64>(rounded);
}

}  // namespace capture
