// Sample rates read from text: as sigrok's metadata writes them and as a user
// types them, to the exact Hz, and the reason when a text is no rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/SampleRateText.h"

namespace {

using Fault = capture::SampleRateReading::Fault;

TEST(SampleRateText, ReadsEveryWayARateIsWritten) {
    struct Case {
        std::string text;
        Fault fault;
        // This is 0 in every row with a fault, so 0 alone cannot tell "0 Hz" from a failed
        // reading.
        U64 hz;
        // What follows the number, lower-cased and without its spaces: " 1.5 M Hz " leaves "mhz".
        // A word with no number in front comes back whole, as "fast" does.
        std::string unit;
    };
    // An exponent needs digits: "2.5e6" is 2,500,000, but in "1e" the number ends at 1 and "e" is
    // left as an unknown unit.
    const std::vector<Case> cases{
        {"1 MHz", Fault::None, 1'000'000, "mhz"},
        {"999.999 kHz", Fault::None, 999'999, "khz"},
        {"500kHz", Fault::None, 500'000, "khz"},
        {"2500000", Fault::None, 2'500'000, ""},
        {"4M", Fault::None, 4'000'000, "m"},
        {"4mhz", Fault::None, 4'000'000, "mhz"},
        {" 1.5 M Hz ", Fault::None, 1'500'000, "mhz"},
        {"2.5e6", Fault::None, 2'500'000, ""},
        {"1.0000005M", Fault::None, 1'000'001, "m"},  // exact, rounded half up
        {"1 GHz", Fault::None, 1'000'000'000, "ghz"},
        {"0 Hz", Fault::None, 0, "hz"},
        {".5k", Fault::None, 500, "k"},
        {"fast", Fault::NotANumber, 0, "fast"},
        {"MHz", Fault::NotANumber, 0, "mhz"},
        {"+5", Fault::NotANumber, 0, "+5"},
        {"", Fault::NotANumber, 0, ""},
        {"1 THz", Fault::UnknownUnit, 0, "thz"},
        {"4MHzz", Fault::UnknownUnit, 0, "mhzz"},
        {"1e", Fault::UnknownUnit, 0, "e"},
        {"0x10", Fault::UnknownUnit, 0, "x10"},
        {"-5", Fault::OutOfRange, 0, ""},
        {"1e30 G", Fault::OutOfRange, 0, "g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const capture::SampleRateReading reading = capture::ReadSampleRate(c.text);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(reading.hz, c.hz);
        EXPECT_EQ(reading.unit, c.unit);
        // Both functions must agree on every row: a value exactly when there is no fault, so "0
        // Hz" still gives one.
        EXPECT_EQ(capture::ParseSampleRate(c.text).has_value(), c.fault == Fault::None);
    }
}

}  // namespace
