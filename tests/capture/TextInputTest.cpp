// The text readers' input: tokens and lines that straddle the read buffer,
// long ones, the limit, runs of repeated lines taken in one step, and the
// time-stamp scale that must round exactly as the wide arithmetic does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture/DecimalNumber.h"
#include "capture/TextInput.h"
#include "capture/TickScale.h"
#include "support/ScratchDir.h"

namespace {

using capture::TextInput;

// All calls share one directory, so a repeated name gives the same path; each call here uses its
// own.
std::string FileWith(const std::string& name, const std::string& bytes) {
    static const ScratchDir dir;
    const std::string path = (dir / name).string();
    WriteFile(path, bytes);
    return path;
}

// Equality covers the line as well as the text, so a whole token counted on the wrong line still
// fails.
struct Token {
    std::string text;
    unsigned long line;
    bool operator==(const Token&) const = default;
};

std::vector<Token> TokensOf(const std::string& path) {
    TextInput input(path);
    std::vector<Token> tokens;
    for (std::string_view token; input.NextToken(token);)
        tokens.push_back({std::string(token), input.Line()});
    return tokens;
}

// Tokens of various lengths, some over the 64 KiB piece, across many pieces.
TEST(TextInput, TokensAndLinesAcrossPiecesAreWhole) {
    std::mt19937 random(3);
    std::string text;
    std::vector<Token> expected;
    unsigned long line = 1;
    for (int i = 0; i < 40'000; ++i) {
        // Eight tokens, at i = 7, 5007 and so on up to 35007, have 100,007 to 135,007 bytes; the
        // rest have 1 to 12.
        const std::size_t length = i % 5000 == 7 ? 100'000 + i : 1 + random() % 12;
        std::string token(length, static_cast<char>('a' + i % 26));
        token[0] = '#';
        // Stored before the separator is chosen, so a line end counts only for the tokens after
        // it.
        expected.push_back({token, line});
        text += token;
        if (random() % 3 == 0) {
            text += "\r\n";
            ++line;
        } else {
            text += random() % 2 ? " " : "\t ";
        }
    }
    EXPECT_EQ(TokensOf(FileWith("tokens.txt", text)), expected);

    TextInput lines(FileWith("lines.txt", "first\r\n\nthird has no end"));
    std::vector<std::string> seen;
    for (std::string_view row; lines.NextLine(row);) seen.emplace_back(row);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "", "third has no end"}));
    // The failed NextLine that ended the loop must not count a fourth line.
    EXPECT_EQ(lines.Line(), 3u);
}

TEST(TextInput, ATokenOverTheLimitEndsTheRead) {
    const std::string path =
        FileWith("long.txt", "short\n" + std::string(capture::MaxTextBytes + 10, 'x'));
    TextInput input(path);
    std::string_view token;
    ASSERT_TRUE(input.NextToken(token));
    try {
        input.NextToken(token);
        FAIL() << "a token over the limit was read";
    } catch (const capture::TextTooLong& error) {
        EXPECT_EQ(error.start, std::string(64, 'x'));
        EXPECT_EQ(input.Line(), 2u);
    }
}

// Runs longer than a piece, CR LF ends, a run that stops at a line that only
// starts like it, and a last line without an end that is not a repeat.
TEST(TextInput, RepeatedLinesAreCountedAcrossPieces) {
    std::string text = "head\n";
    // At 5 bytes a line the run is 1,000,000 bytes. 64 KiB divided by 5 leaves 1 over, so
    // successive piece borders cut the line at different bytes.
    for (int i = 0; i < 200'000; ++i) text += "0,1\r\n";
    text += "0,10\r\n";
    for (int i = 0; i < 3; ++i) text += "1\n";
    text += "1";
    TextInput input(FileWith("runs.csv", text));
    std::string_view line;
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(input.SkipRepeatsOfLine(), 0u);
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(line, "0,1");
    // NextLine took the first of the 200,000 lines, which leaves 199,999. "0,10" starts with "0,1"
    // but ends the run, and must still be there for the next NextLine.
    EXPECT_EQ(input.SkipRepeatsOfLine(), 199'999u);
    EXPECT_EQ(input.Line(), 200'001u);
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(line, "0,10");
    EXPECT_EQ(input.Line(), 200'002u);
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(input.SkipRepeatsOfLine(), 2u);
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(line, "1");
    EXPECT_EQ(input.Line(), 200'006u);
    EXPECT_EQ(input.SkipRepeatsOfLine(), 0u);
    EXPECT_FALSE(input.NextLine(line));
}

TEST(TickScale, RoundsAsTheWideArithmeticDoes) {
    std::mt19937_64 random(11);
    // 10 / 4 makes every odd tick a rounding tie, as 1 scales to 2.5. The last denominator is
    // above 2^63, so twice its value no longer fits 64 bits.
    const std::vector<std::pair<U64, U64>> scales = {{1, 1},
                                                     {1'000'000, 1'000'000},
                                                     {1'000'000, 1'000'000'000},
                                                     {3, 7},
                                                     {12'000'000, 1'000'000'000'000},
                                                     {10, 4},
                                                     {250'000'000, 1'000},
                                                     {1, 10'000'000'000'000'000'000u}};
    for (const auto& [numerator, denominator] : scales) {
        const capture::TickScale scale(numerator, denominator);
        // At 1'000'000 / 1'000'000'000 the ticks 499, 500 and 501 scale to 0.499, 0.5 and 0.501,
        // on and around a tie. ~U64{0} / numerator is the largest tick whose product with the
        // numerator fits 64 bits, and one more is the first that does not; for numerator 1 the sum
        // wraps to 0 and only repeats the first entry.
        std::vector<U64> ticks = {
            0, 1, 2, 499, 500, 501, ~U64{0}, ~U64{0} / numerator, ~U64{0} / numerator + 1};
        // The shift of 0 to 63 bits spreads the ticks over all magnitudes; unshifted, about half
        // would be 2^63 or more.
        for (int i = 0; i < 2000; ++i) ticks.push_back(random() >> (random() % 64));
        for (const U64 t : ticks) {
            ASSERT_EQ(scale.Samples(t), capture::ScaleRounded(capture::DecimalNumber{t, 0, false},
                                                              numerator, denominator))
                << t << " * " << numerator << " / " << denominator;
        }
    }
}

}  // namespace
