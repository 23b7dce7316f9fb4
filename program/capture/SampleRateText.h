// Sample rates as text, read and written: "1 MHz" in a sigrok session's
// metadata, "4MHz" or "2500000" typed on the command line. The number is read
// exactly (no floating point), so a rate converts to the same Hz wherever it
// is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

// What a rate text holds, or why it holds none.
struct SampleRateReading {
    enum class Fault {
        None,
        NotANumber,   // no number leads the text
        UnknownUnit,  // the number is followed by something other than Hz, k, kHz, M, MHz, G, GHz
        OutOfRange,   // negative, or more Hz than 64 bits hold
    };
    Fault fault = Fault::NotANumber;
    U64 hz = 0;        // rounded to the nearest Hz when fault is None
    std::string unit;  // the text after the number, spaces dropped, in lower case
};

// Spaces anywhere are ignored and units read in any case ("1.5 mhz"); the
// number may have a fraction and an exponent ("2.5e6").
SampleRateReading ReadSampleRate(std::string_view text);

// The rate in Hz, or nullopt when the text is no rate.
std::optional<U64> ParseSampleRate(std::string_view text);

// A rate as sigrok spells it: "1 MHz", "1.5 MHz", "999.999 kHz", "500 Hz".
std::string SigrokRateText(U64 sampleRateHz);

}  // namespace capture
