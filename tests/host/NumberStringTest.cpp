// Number, time and simulation-target helpers of the analyzer library.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "analyzer/AnalyzerHelpers.h"

namespace {

constexpr U64 Max64 = std::numeric_limits<U64>::max();

std::string NumberText(U64 value, DisplayBase base, U32 bits, U32 capacity = 128) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetNumberString(value, base, bits, buffer, capacity);
    return std::string(buffer);
}

std::string TimeText(U64 sample, U64 trigger, U32 rate, U32 capacity = 128) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetTimeString(sample, trigger, rate, buffer, capacity);
    return std::string(buffer);
}

struct NumberCase {
    U64 value;
    DisplayBase base;
    U32 bits;
    const char* text;
};

TEST(NumberString, EveryBasePadsToTheBitCountAndWidensForHigherBits) {
    const NumberCase cases[] = {
        {0x37, Hexadecimal, 8, "0x37"},
        {0x5, Hexadecimal, 8, "0x05"},
        {0x5, Hexadecimal, 9, "0x005"},    // nine bits need three digits
        {0x1F3, Hexadecimal, 8, "0x1F3"},  // bits above the count are kept
        {0, Hexadecimal, 0, "0x0"},
        {Max64, Hexadecimal, 64, "0xFFFFFFFFFFFFFFFF"},
        {0x5, Binary, 8, "0b00000101"},
        {0x105, Binary, 8, "0b100000101"},
        {0, Binary, 0, "0b0"},
        {0, Decimal, 8, "0"},
        {14, Decimal, 8, "14"},
        {Max64, Decimal, 64, "18446744073709551615"},
        {'A', Ascii, 8, "A"},
        {' ', Ascii, 8, " "},
        {'~', Ascii, 8, "~"},
        {0x1F, Ascii, 8, "0x1F"},
        {0x7F, Ascii, 8, "0x7F"},
        {0x141, Ascii, 8, "0x141"},  // 'A' plus a ninth bit is not a character
        {'A', AsciiHex, 8, "'A' (0x41)"},
        {0x0A, AsciiHex, 8, "0x0A"},
        {0x37, static_cast<DisplayBase>(77), 8, "0x37"},  // unknown base falls back to hex
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(NumberText(c.value, c.base, c.bits), c.text)
            << "value " << c.value << " base " << c.base << " bits " << c.bits;
    }
    // More bits asked for than a value has: padded to 64, not to the request.
    EXPECT_EQ(NumberText(Max64, Binary, 1000), "0b" + std::string(64, '1'));
    EXPECT_EQ(NumberText(1, Binary, 1000), "0b" + std::string(63, '0') + "1");
}

TEST(NumberString, BufferLimitsTruncateAndTerminate) {
    // Capacity 0 writes nothing at all, not even the terminator.
    char untouched[4] = {'#', '#', '#', '#'};
    AnalyzerHelpers::GetNumberString(0x37, Hexadecimal, 8, untouched, 0);
    EXPECT_EQ(std::string(untouched, 4), "####");
    AnalyzerHelpers::GetNumberString(0x37, Hexadecimal, 8, nullptr, 128);  // must not crash

    EXPECT_EQ(NumberText(0x37, Hexadecimal, 8, 1), "");
    EXPECT_EQ(NumberText(0x37, Hexadecimal, 8, 3), "0x");
    EXPECT_EQ(NumberText(0x37, Hexadecimal, 8, 4), "0x3");
    EXPECT_EQ(NumberText(0x37, Hexadecimal, 8, 5), "0x37");  // exact fit with its NUL
    EXPECT_EQ(NumberText(Max64, Binary, 64, 10), "0b1111111");
    EXPECT_EQ(NumberText('A', AsciiHex, 8, 6), "'A' (");

    // Nothing is written past the capacity.
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    AnalyzerHelpers::GetNumberString(Max64, Decimal, 64, buffer, 5);
    EXPECT_EQ(std::string(buffer, 8), std::string("1844\0###", 8));
}

struct TimeCase {
    U64 sample;
    U64 trigger;
    U32 rate;
    const char* text;
};

TEST(TimeString, SignedSecondsResolveOneSample) {
    const TimeCase cases[] = {
        {1000, 0, 1'000'000, "0.001000"},
        {0, 1, 1'000'000, "-0.000001"},
        {0, 0, 1'000'000, "0.000000"},
        {3'000'001, 1, 1'000'000, "3.000000"},
        {1, 0, 1'500'000, "0.0000006"},  // 1.5 MHz needs seven decimals
        {5, 0, 1, "5"},                  // one sample a second needs none
        {7, 0, 10, "0.7"},
        {0, 7, 3, "-2.3"},  // 7/3 s, truncated
        {Max64, 0, 4'294'967'295u, "4294967297.0000000000"},
        // The fraction's product just fits 64 bits, and just does not.
        {1'844'674'406, 0, 1'844'674'407u, "0.9999999994"},
        {1'999'999'999, 0, 2'000'000'000u, "0.9999999995"},
        {0, Max64, 1, "-18446744073709551615"},
        {123, 0, 0, "0"},  // no rate known: no time either
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(TimeText(c.sample, c.trigger, c.rate), c.text)
            << c.sample << " from " << c.trigger << " at " << c.rate << " Hz";
    }
    EXPECT_EQ(TimeText(0, 1, 1'000'000, 4), "-0.");
}

TEST(SimulationTarget, ScalesExactlyAndSaturates) {
    EXPECT_EQ(AnalyzerHelpers::AdjustSimulationTargetSample(1000, 1'000'000, 2'000'000), 2000u);
    EXPECT_EQ(AnalyzerHelpers::AdjustSimulationTargetSample(999, 2'000'000, 1'000'000), 499u);
    // The product needs more than 64 bits but the result fits.
    EXPECT_EQ(
        AnalyzerHelpers::AdjustSimulationTargetSample(Max64 / 2, 4'000'000'000u, 4'000'000'000u),
        Max64 / 2);
    EXPECT_EQ(AnalyzerHelpers::AdjustSimulationTargetSample(Max64, 1, 2), Max64);
    EXPECT_EQ(AnalyzerHelpers::AdjustSimulationTargetSample(1000, 0, 1'000'000), 0u);
}

}  // namespace
