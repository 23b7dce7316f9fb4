/*
 * Formats numbers as text for reports, with a comma as separator and a point for decimals trimmed
 * where Short is used.
 */
#include "timing/NumberText.h"

#include <cmath>
#include <cstdio>

namespace timing {

std::string Thousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever a multiple of three digits remains: in 81242 before the 2 at index
        // 2.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Short(double value) {
    std::string text = Fixed(std::round(value * 1000) / 1000, 3);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A tiny negative such as -0.0001 rounds to "-0.000" and is stripped to "-0".
    return text == "-0" ? "0" : text;
}

}  // namespace timing
