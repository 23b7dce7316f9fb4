/*
 * Turns typed text into checked numbers, throwing UserError with the original text quoted when it
 * cannot. Sample rates are read by capture::ReadSampleRate, and the code here maps its fault to a
 * message and narrows the result to 32 bits. Durations are read here: spaces and case are removed,
 * the leading number is split from its unit, and the number is scaled to seconds.
 */
#include "run/Quantities.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "commands/UserError.h"
#include "capture/SampleRateText.h"

namespace app {

namespace {

// Drops whitespace as well as case, so "1.5 MS" and "1.5ms" reach the unit comparison as the same
// text.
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
    // from_chars accepts "inf" and "nan". A NaN would pass both comparisons of the range check in
    // ParseDuration, so it has to be refused here.
    if (error != std::errc() || !std::isfinite(number)) {
        return false;
    }
    // Whatever follows the number is the unit: "10min" gives 10 and "min", a bare "10" gives an
    // empty unit.
    unit.assign(stop, end);
    return true;
}

}  // namespace

std::uint32_t ParseSampleRate(const std::string& text) {
    using Fault = capture::SampleRateReading::Fault;
    const capture::SampleRateReading rate = capture::ReadSampleRate(text);
    switch (rate.fault) {
        case Fault::NotANumber:
            throw UserError("sample rate '" + text +
                            "' is not a number; write it like 1M, 4MHz or 2500000");
        case Fault::UnknownUnit:
            throw UserError("sample rate '" + text + "' has an unknown unit '" + rate.unit +
                            "'; use Hz, kHz or MHz (e.g. 4MHz)");
        // Leaves the switch so that the reader's own range fault and the 32-bit limits below share
        // one message.
        case Fault::OutOfRange:
        case Fault::None:
            break;
    }
    if (rate.fault == Fault::OutOfRange || rate.hz < 1 || rate.hz > 4294967295u) {
        throw UserError("sample rate '" + text + "' is out of range: give 1 Hz to 4.29 GHz");
    }
    // The limits checked above keep this conversion within 32 bits.
    return static_cast<std::uint32_t>(rate.hz);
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
    const double seconds = number * scale;
    // Checked after scaling, so the limit is the same in any unit: 3000h is 10800000 s and is
    // refused, 2000h is 7200000 s and passes.
    if (seconds < 0 || seconds > 1e7) {
        throw UserError("duration '" + text + "' is out of range: give 0 s up to 10000000 s");
    }
    return seconds;
}

}  // namespace app
