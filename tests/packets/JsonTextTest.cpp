// The JSON writer's pieces: numbers, keys and strings as the JSON Lines output
// has always written them, across the stack buffer's edge.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "packets/DecimalDigits.h"
#include "packets/JsonText.h"

namespace {

// WriteDecimal returns a pointer just past its last digit and the text is not taken as
// null-terminated, so the string is built from that range. The largest 64-bit value has 20 digits,
// which fits the 24 bytes.
std::string Decimal(std::uint64_t value) {
    char digits[24];
    return std::string(digits, packets::WriteDecimal(digits, value));
}

// The signed counterpart for Integer. The longest text here is the minimum value, a minus sign and
// 19 digits.
std::string Reference(std::int64_t value) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

TEST(JsonText, NumbersAreWhatToCharsWrites) {
    // Every digit count's first and last value, and random ones of every width.
    std::uint64_t power = 1;
    // Round 1 tries 0, 1 and 2, round 2 tries 9, 10 and 11, and round 20 ends with 10^19 and its
    // neighbours.
    for (int digits = 1; digits <= 20; ++digits) {
        for (const std::uint64_t value : {power - 1, power, power + 1}) {
            char expected[24];
            const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
            ASSERT_EQ(Decimal(value), std::string(expected, end)) << value;
        }
        // 10^19 is the largest power of ten that 64 bits hold, so a multiplication after round 20
        // would wrap.
        if (digits < 20) power *= 10;
    }
    EXPECT_EQ(Decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    std::mt19937_64 random(25);
    for (int i = 0; i < 100000; ++i) {
        // The shift stays within 0 to 63, as a shift by 64 would be undefined. Unshifted values
        // would nearly all have 19 or 20 digits.
        const std::uint64_t value = random() >> (random() % 64);
        char expected[24];
        const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        ASSERT_EQ(Decimal(value), std::string(expected, end)) << value;
    }
    // The minimum has no positive counterpart in 64 bits, so its digits can't come from a plain
    // signed negation.
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-10},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        packets::JsonText(out).Integer(value);
        EXPECT_EQ(out, Reference(value));
    }
}

TEST(JsonText, EveryByteIsEscapedAsBefore) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        std::string expected = "\"a";
        switch (byte) {
            case '"':
                expected += "\\\"";
                break;
            case '\\':
                expected += "\\\\";
                break;
            case '\n':
                expected += "\\n";
                break;
            case '\r':
                expected += "\\r";
                break;
            case '\t':
                expected += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    expected += escaped;
                } else {
                    expected += c;
                }
        }
        expected += "b\"";
        std::string out;
        // The byte is added as a char, so byte 0 stays in the text instead of ending it. The
        // neighbours show that nothing beside it is lost.
        packets::JsonText(out).Escaped(std::string("a") + c + "b");
        EXPECT_EQ(out, expected) << byte;
    }
}

TEST(JsonText, OurTextsEscapeOnlyQuotesAndBackslashesWhereverTheyStand) {
    struct Case {
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"loco 3: speed 28/126 forward", "\"loco 3: speed 28/126 forward\""},
        {"\"abcdefgh", "\"\\\"abcdefgh\""},                  // in the first eight
        {"abcdefgh\"", "\"abcdefgh\\\"\""},                  // the first after them
        {"abcdefghijklmno\\p", "\"abcdefghijklmno\\\\p\""},  // the last of the second eight
        {"\\\"\\\"", "\"\\\\\\\"\\\\\\\"\""},
    };
    for (const Case& c : cases) {
        std::string out;
        packets::JsonText(out).String(c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

TEST(JsonText, LongTextsAndKeysAfterAFullBufferComeOutWhole) {
    std::string out = "{";
    const std::string longText(3000, 'x');
    {
        // The inner scope ends the writer's life before out is compared, so nothing can still be
        // waiting in its buffer.
        packets::JsonText json(out);
        json.Key("a");
        json.Integer(1);
        // Each round adds 11 bytes, a comma, "k", a colon and the escaped value, so 100 rounds add
        // 1100.
        for (int i = 0; i < 100; ++i) {  // far past one buffer: the commas still right
            json.Key("k");
            json.String("v\"w");
        }
        json.Key("long");
        json.String(longText + '"');
        json.Key("raw");
        json.Escaped(longText + '\x01');
        json.Char('}');
    }
    std::string expected = "{\"a\":1";
    for (int i = 0; i < 100; ++i) expected += ",\"k\":\"v\\\"w\"";
    expected += ",\"long\":\"" + longText + "\\\"\",\"raw\":\"" + longText + "\\u0001\"}";
    EXPECT_EQ(out, expected);

    std::string empty;  // no comma before the first key of an empty string
    packets::JsonText(empty).Key("first");
    EXPECT_EQ(empty, "\"first\":");
}

}  // namespace
