/*
 * Turns rate text into whole Hz and back using integers alone. Reading squeezes out the spaces,
 * measures the number at the front, takes the rest as the unit, and scales the parsed number by
 * the unit's factor. ParseSampleRate is the same reading with the reason for a failure dropped.
 */
#include "capture/SampleRateText.h"

#include <cctype>

#include "capture/DecimalNumber.h"

namespace capture {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without spaces, in lower case.
std::string Squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The casts matter: a negative char passed to isspace or tolower is undefined behaviour.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Length of the number that leads text: an optional minus, digits with an
// optional point, an optional exponent; 0 when no digit leads.
std::size_t NumberLength(std::string_view text) {
    std::size_t at = text.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) ++digits;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && IsDigit(text[at]); ++at) ++digits;
    }
    if (digits == 0) return 0;
    // An 'e' counts only with a digit after it, or after its sign. In "5e" the length stays 1 and
    // the "e" is left to be refused as a unit.
    if (at < text.size() && text[at] == 'e') {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            for (at = exponent; at < text.size() && IsDigit(text[at]);) ++at;
        }
    }
    return at;
}

// Expects squeezed, lower-case text, so "m" is mega here, never milli. No unit at all means Hz.
std::optional<U64> UnitFactor(std::string_view unit) {
    if (unit.ends_with("hz")) unit.remove_suffix(2);
    if (unit.empty()) return 1;
    if (unit == "k") return 1'000;
    if (unit == "m") return 1'000'000;
    if (unit == "g") return 1'000'000'000;
    return std::nullopt;
}

}  // namespace

SampleRateReading ReadSampleRate(std::string_view text) {
    const std::string clean = Squeezed(text);
    const std::size_t length = NumberLength(clean);
    SampleRateReading reading;
    // Set before any fault is found, so a caller can show the unit that was refused. "1.5 MHz"
    // splits into "1.5" and "mhz", giving 1500000.
    reading.unit = clean.substr(length);
    const std::optional<DecimalNumber> number =
        length ? ParseDecimal(std::string_view(clean).substr(0, length)) : std::nullopt;
    if (!number) return reading;  // NotANumber
    const std::optional<U64> factor = UnitFactor(reading.unit);
    if (!factor) {
        reading.fault = SampleRateReading::Fault::UnknownUnit;
        return reading;
    }
    const std::optional<U64> hz = ScaleRounded(*number, *factor);
    // A negative number passes only if it rounds to 0, as "-0" does.
    if (!hz || (number->negative && *hz != 0)) {
        reading.fault = SampleRateReading::Fault::OutOfRange;
        return reading;
    }
    reading.fault = SampleRateReading::Fault::None;
    reading.hz = *hz;
    return reading;
}

std::optional<U64> ParseSampleRate(std::string_view text) {
    const SampleRateReading reading = ReadSampleRate(text);
    if (reading.fault != SampleRateReading::Fault::None) return std::nullopt;
    return reading.hz;
}

std::string SigrokRateText(U64 sampleRateHz) {
    struct Prefix {
        U64 factor;
        const char* unit;
        int digits;
    };
    static constexpr Prefix Prefixes[] = {
        {1'000'000'000, "GHz", 9}, {1'000'000, "MHz", 6}, {1'000, "kHz", 3}, {1, "Hz", 0}};
    for (const Prefix& p : Prefixes) {
        // Takes the largest prefix not above the rate; the last one, factor 1, takes whatever is
        // left, 0 included.
        if (sampleRateHz < p.factor && p.factor != 1) continue;
        std::string text = std::to_string(sampleRateHz / p.factor);
        if (const U64 fraction = sampleRateHz % p.factor; fraction != 0) {
            std::string digits = std::to_string(fraction);
            // The remainder has lost its leading zeros, so they are put back before the trailing
            // ones go: 1050000 leaves 50000, padded to "050000", trimmed to "05", giving "1.05
            // MHz".
            digits.insert(0, static_cast<std::size_t>(p.digits) - digits.size(), '0');
            digits.erase(digits.find_last_not_of('0') + 1);
            text += "." + digits;
        }
        return text + " " + p.unit;
    }
    return "0 Hz";
}

}  // namespace capture
