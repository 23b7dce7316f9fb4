/*
 * Reads sample rates and durations typed with a unit. Both parsers work alike: Lower normalizes
 * the text, SplitNumber parts the number from its unit, the unit picks a scale, and the scaled
 * result is checked against a range. Every failure throws a UserError that quotes the text as it
 * was typed.
 */
#include "app/Quantities.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/UserError.h"

namespace app {

namespace {

// Drops white space anywhere, not just at the ends, so "4.5 MHz" becomes "4.5mhz". Case is lost
// too, which is why "m" and "M" both mean mega in a rate.
std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Splits "4.5MHz" into 4.5 and "mhz". False when no number leads the text.
bool SplitNumber(const std::string& text, double& number, std::string& unit) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(begin, end, number);
    // from_chars accepts "inf" and "nan" as numbers, so those are turned away here. A minus sign
    // gets through and is left to the callers' range checks.
    if (error != std::errc() || !std::isfinite(number)) {
        return false;
    }
    // What follows the number is the unit, empty for "2500000".
    unit.assign(stop, end);
    return true;
}

}  // namespace

std::uint32_t ParseSampleRate(const std::string& text) {
    const std::string clean = Lower(text);
    double number = 0;
    std::string unit;
    if (!SplitNumber(clean, number, unit)) {
        throw UserError("sample rate '" + text +
                        "' is not a number; write it like 1M, 4MHz or 2500000");
    }
    double scale = 0;
    if (unit == "" || unit == "hz") {
        scale = 1;
    } else if (unit == "k" || unit == "khz") {
        scale = 1e3;
    } else if (unit == "m" || unit == "mhz") {
        scale = 1e6;
    } else if (unit == "g" || unit == "ghz") {
        scale = 1e9;
    } else {
        throw UserError("sample rate '" + text + "' has an unknown unit '" + unit +
                        "'; use Hz, kHz or MHz (e.g. 4MHz)");
    }
    // Rounded before the check, so 0.4 Hz becomes 0 and is refused, while 4.5 with "mhz" gives
    // 4500000.
    const double hz = std::round(number * scale);
    // The upper limit is the largest 32-bit value, which keeps the cast below defined; a product
    // that overflows to infinity is caught here as well.
    if (hz < 1 || hz > 4294967295.0) {
        throw UserError("sample rate '" + text + "' is out of range: give 1 Hz to 4.29 GHz");
    }
    return static_cast<std::uint32_t>(hz);
}

double ParseDuration(const std::string& text) {
    const std::string clean = Lower(text);
    double number = 0;
    std::string unit;
    if (!SplitNumber(clean, number, unit)) {
        throw UserError("duration '" + text +
                        "' is not a number; write it like 100ms, 2s or 10min");
    }
    double scale = 0;
    if (unit == "s" || unit == "" || unit == "sec") {
        scale = 1;
    } else if (unit == "ms") {
        scale = 1e-3;
    } else if (unit == "us" || unit == "µs") {
        scale = 1e-6;
    } else if (unit == "min") {
        scale = 60;
    } else if (unit == "h") {
        scale = 3600;
    } else {
        throw UserError("duration '" + text + "' has an unknown unit '" + unit +
                        "'; use us, ms, s, min or h (e.g. 2s)");
    }
    // Fractions are kept, so "100ms" gives 0.1. Zero is accepted, unlike for a sample rate.
    const double seconds = number * scale;
    if (seconds < 0 || seconds > 1e7) {
        throw UserError("duration '" + text + "' is out of range: give 0 s up to 10000000 s");
    }
    return seconds;
}


}  // namespace app
