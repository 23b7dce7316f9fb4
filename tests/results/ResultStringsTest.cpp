// Bubble, frame-table, packet and transaction texts of the real plug-in, asked
// for through the host face the way the host program draws a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"

namespace {

using Strings = std::vector<std::string>;

// Every frame gets the same sample range, because these tests compare texts only and find a frame
// by its index. Kind, value and flags are what tell one case from another.
Frame MakeFrame(U64 kind, U64 value, U8 flags = 0) {
    Frame frame;
    frame.startSample = 1;
    frame.endSample = 2;
    frame.frameKind = kind;
    frame.dataValue = value;
    frame.frameFlags = flags;
    return frame;
}

// A session whose results hold exactly these frames: an empty capture gives
// the run its results object, then the frames are placed in the store.
std::unique_ptr<hostside::AnalyzerSession> SessionWith(const std::vector<Frame>& frames) {
    // The order matters: the run has to be over before the frames are added, so that frame 0 of
    // the session is the first frame of the list passed in.
    auto session = NewSession();
    ConfigureSession(*session, false);
    auto capture = std::make_shared<hostside::Capture>(1'000'000, BitHigh);
    capture->ExtendTo(1000);
    // A run on a capture that is not complete waits for more edges, so this has to come before
    // RunUntilIdle.
    capture->Complete();
    RunUntilIdle(*session, capture);
    for (const Frame& frame : frames) session->AddFrame(frame);
    return session;
}

// The name becomes the last part of the test's name, so it must be unique in the suite and hold
// only letters, digits and underscores.
struct BubbleCase {
    const char* name;
    Frame frame;
    DisplayBase base;
    Strings expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BubbleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BubbleCase& c, std::ostream* os) {
    *os << c.name;
}

class BubbleTextTest : public testing::TestWithParam<BubbleCase> {};

TEST_P(BubbleTextTest, GivesExactlyTheStringsOfItsKindShortestFirst) {
    const BubbleCase& c = GetParam();
    auto session = SessionWith({c.frame});
    // Whole lists are compared, so a missing, extra or reordered string fails the case.
    EXPECT_EQ(session->BubbleTexts(0, c.base), c.expected);
}

// Shared by the three base cases and by the decoded packet at the end, which must read the same as
// a hand-made frame.
const Strings PreambleOf14 = {"P", "Pre", "Preamble", "Preamble (14)"};
const Strings ChecksumOf3D = {"C", "Chk", "Chk 0x3D", "Checksum 0x3D"};
const Strings AnalyzerError = {"?", "Analyzer error"};

// The error flag, not the value, brings the extra last string: a flagged count of 9 adds "too
// few", while an unflagged count of 0 does not. For 0x3C3D the low byte 0x3D (61) is shown as
// received and the high byte 0x3C (60) as expected.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BubbleTextTest,
    testing::Values(
        // The bit count is decimal whatever base the user picked.
        BubbleCase{"Preamble14Hex", MakeFrame(FrameKind::Preamble, 14), Hexadecimal, PreambleOf14},
        BubbleCase{"Preamble14Binary", MakeFrame(FrameKind::Preamble, 14), Binary, PreambleOf14},
        BubbleCase{"Preamble14Decimal", MakeFrame(FrameKind::Preamble, 14), Decimal, PreambleOf14},
        BubbleCase{"PreambleTooShort",
                   MakeFrame(FrameKind::Preamble, 9, FrameErrorFlag),
                   Hexadecimal,
                   {"P", "Pre", "Preamble", "Preamble (9)", "Preamble (9) too few"}},
        BubbleCase{"PreambleZero",
                   MakeFrame(FrameKind::Preamble, 0),
                   Binary,
                   {"P", "Pre", "Preamble", "Preamble (0)"}},
        // A long preamble keeps all 16 bits of its count.
        BubbleCase{"Preamble300",
                   MakeFrame(FrameKind::Preamble, 300),
                   Hexadecimal,
                   {"P", "Pre", "Preamble", "Preamble (300)"}},
        BubbleCase{"DataHex", MakeFrame(FrameKind::Data, 0x37), Hexadecimal, {"0x37"}},
        BubbleCase{"DataBinary", MakeFrame(FrameKind::Data, 0x37), Binary, {"0b00110111"}},
        BubbleCase{"DataDecimal", MakeFrame(FrameKind::Data, 0x37), Decimal, {"55"}},
        BubbleCase{"ChecksumGood", MakeFrame(FrameKind::Checksum, 0x3D), Hexadecimal, ChecksumOf3D},
        // Received byte first, then the expected one from bits 15..8.
        BubbleCase{"ChecksumWrongHex",
                   MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
                   Hexadecimal,
                   {"C", "Chk", "Chk 0x3D", "Checksum 0x3D", "Checksum 0x3D expected 0x3C"}},
        BubbleCase{"ChecksumWrongDecimal",
                   MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
                   Decimal,
                   {"C", "Chk", "Chk 61", "Checksum 61", "Checksum 61 expected 60"}},
        BubbleCase{"ChecksumWrongBinary",
                   MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
                   Binary,
                   {"C", "Chk", "Chk 0b00111101", "Checksum 0b00111101",
                    "Checksum 0b00111101 expected 0b00111100"}},
        BubbleCase{"Kind3", MakeFrame(3, 0x3C3D), Hexadecimal, AnalyzerError},
        BubbleCase{"Kind3Flagged", MakeFrame(3, 0x3C3D, FrameErrorFlag), Hexadecimal,
                   AnalyzerError},
        BubbleCase{"KindHuge", MakeFrame(~U64{0}, 14, FrameErrorFlag), Decimal, AnalyzerError}),
    [](const testing::TestParamInfo<BubbleCase>& info) { return std::string(info.param.name); });

// The frame with five strings is asked for first and the one with a single string second, so
// anything left over from the first request would show.
TEST(BubbleText, SecondRequestLeavesOnlyTheSecondFramesStrings) {
    auto session = SessionWith(
        {MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag), MakeFrame(FrameKind::Data, 0x74)});
    ASSERT_EQ(session->BubbleTexts(0, Hexadecimal).size(), 5u);
    EXPECT_EQ(session->BubbleTexts(1, Hexadecimal), Strings{"0x74"});
    // Reads the held list again without a new request, so the list itself is checked and not just
    // what the call returned.
    EXPECT_EQ(session->ResultStrings(), Strings{"0x74"});
}

// Only one string is expected per case, since a table request adds a single row to whatever the
// list already holds.
struct TableCase {
    const char* name;
    Frame frame;
    DisplayBase base;
    std::string expected;
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameTableTextTest : public testing::TestWithParam<TableCase> {};

// The row is the bare stored value in the user's base, for every kind; a
// wrong checksum shows its expected byte above the received one.
TEST_P(FrameTableTextTest, AppendsTheStoredValueToTheListAsItStands) {
    const TableCase& c = GetParam();
    // Frame 0 is there only to fill the list; the frame under test is frame 1.
    auto session = SessionWith({MakeFrame(FrameKind::Data, 0x74), c.frame});
    const Strings bubble = session->BubbleTexts(0, Hexadecimal);
    Strings expected = bubble;
    expected.push_back(c.expected);
    // The bubble text must survive the table request. For ChecksumWrongDecimal the list is "0x74"
    // followed by "15421".
    EXPECT_EQ(session->FrameTableTexts(1, c.base, false), expected);
}

// Unlike the bubbles, the value is not split or replaced by kind: 0x3C3D in decimal is 60 * 256 +
// 61 = 15421, and kind 3 shows its value rather than an error text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameTableTextTest,
    testing::Values(
        TableCase{"Preamble14Hex", MakeFrame(FrameKind::Preamble, 14), Hexadecimal, "0x0E"},
        TableCase{"PreambleTooShortDecimal", MakeFrame(FrameKind::Preamble, 9, FrameErrorFlag),
                  Decimal, "9"},
        TableCase{"DataBinary", MakeFrame(FrameKind::Data, 0x37), Binary, "0b00110111"},
        TableCase{"ChecksumGood", MakeFrame(FrameKind::Checksum, 0x3D), Hexadecimal, "0x3D"},
        TableCase{"ChecksumWrong", MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
                  Hexadecimal, "0x3C3D"},
        TableCase{"ChecksumWrongDecimal", MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
                  Decimal, "15421"},
        TableCase{"Kind3", MakeFrame(3, 0x3D, FrameErrorFlag), Hexadecimal, "0x3D"}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(PacketAndTransactionText, ReadNotSupportedWhateverTheListHeld) {
    auto session = SessionWith({MakeFrame(FrameKind::Checksum, 0x3C3D, FrameErrorFlag)});
    const Strings notSupported = {"not supported"};

    EXPECT_EQ(session->PacketTableTexts(0, Hexadecimal), notSupported);
    EXPECT_EQ(session->TransactionTableTexts(0, Decimal), notSupported);

    // Refills the list with five strings, so the next request has something to replace. Index 7
    // lies past the only frame, and the answer is still the same.
    ASSERT_EQ(session->BubbleTexts(0, Hexadecimal).size(), 5u);
    EXPECT_EQ(session->PacketTableTexts(7, Binary), notSupported);

    ASSERT_EQ(session->BubbleTexts(0, Hexadecimal).size(), 5u);
    // Appends a table row to the five bubble strings, so the transaction request meets a list
    // built by both kinds of call.
    session->FrameTableTexts(0, Hexadecimal, false);
    EXPECT_EQ(session->TransactionTableTexts(7, Binary), notSupported);
    EXPECT_EQ(session->ResultStrings(), notSupported);
}

// The texts read what the decoder stored: one packet end to end.
TEST(BubbleText, DecodedPacketReadsAsItsFrames) {
    // The checksum is the XOR of the bytes before it, 0x37 ^ 0x74 = 0x43, so the last frame
    // carries no error and its bubble has four strings, not five.
    DecodeResult r = Decode(DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}));
    ASSERT_EQ(r.frames.size(), 4u);
    // Only a reference: r keeps ownership, so it has to outlive every use of session.
    hostside::AnalyzerSession& session = *r.session;
    EXPECT_EQ(session.BubbleTexts(0, Hexadecimal), PreambleOf14);
    EXPECT_EQ(session.BubbleTexts(1, Hexadecimal), Strings{"0x37"});
    EXPECT_EQ(session.BubbleTexts(2, Decimal), Strings{"116"});
    EXPECT_EQ(session.BubbleTexts(3, Hexadecimal),
              (Strings{"C", "Chk", "Chk 0x43", "Checksum 0x43"}));
}

}  // namespace
