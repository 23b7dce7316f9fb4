// The text/CSV export of the real plug-in, run through the host face into a
// temporary directory of each test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::pair<U64, U64>>;

Frame MakeFrame(U64 start, U64 kind, U64 value, U8 flags = 0) {
    Frame frame;
    frame.startSample = start;
    frame.endSample = start + 100;
    frame.frameKind = kind;
    frame.dataValue = value;
    frame.frameFlags = flags;
    return frame;
}

// One packet as the decoder stores it, with a wrong checksum (0x3C expected,
// 0x3D received), at 1 MHz.
const std::vector<Frame> WrongPacket = {
    MakeFrame(1, FrameKind::Preamble, 14),
    MakeFrame(1624, FrameKind::Data, 0x37),
    MakeFrame(3524, FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportTest : public testing::Test {
protected:

    // A session whose results hold exactly these frames: an empty capture
    // gives the run its results object, then the frames go into the store.
    void UseFrames(const std::vector<Frame>& frames, U32 sampleRate = 1'000'000,
                   U64 triggerSample = 0) {
        session = NewSession();
        ConfigureSession(*session, false);
        auto capture = std::make_shared<hostside::Capture>(sampleRate, BitHigh);
        capture->ExtendTo(10'000);
        capture->Complete();
        RunUntilIdle(*session, capture);
        session->SetTriggerSample(triggerSample);
        for (const Frame& frame : frames) session->AddFrame(frame);
    }

    // Exports to path, recording every progress call; cancels at cancelAt.
    Calls Export(const fs::path& path, DisplayBase base, U64 cancelAt = ~U64{0}) {
        Calls calls;
        session->Export(path.string(), base, [&](U64 done, U64 total) {
            calls.emplace_back(done, total);
            return done == cancelAt;
        });
        return calls;
    }

    ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    std::unique_ptr<hostside::AnalyzerSession> session;
};

struct BaseCase {
    DisplayBase base;
    std::string file;
};

// The base changes the Value column only; a wrong checksum exports the
// received byte and nothing marks the error.
TEST_F(ExportTest, WritesHeaderAndOneLinePerFrameInEachBase) {
    const std::vector<BaseCase> cases = {
        {Hexadecimal,
         "Time [s],Value,Type\n0.000001,0x0E,Preamble\n0.001624,0x37,Data\n"
         "0.003524,0x3D,Checksum\n"},
        {Decimal,
         "Time [s],Value,Type\n0.000001,14,Preamble\n0.001624,55,Data\n0.003524,61,Checksum\n"},
        {Binary,
         "Time [s],Value,Type\n0.000001,0b00001110,Preamble\n0.001624,0b00110111,Data\n"
         "0.003524,0b00111101,Checksum\n"},
    };
    UseFrames(WrongPacket);
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "display base " << c.base);
        const fs::path path = dir / "out.csv";
        EXPECT_EQ(Export(path, c.base), (Calls{{0, 3}, {1, 3}, {2, 3}}));
        EXPECT_EQ(ReadFile(path), c.file);
    }
}

TEST_F(ExportTest, TimesAreMeasuredFromTheTriggerAtTheCaptureRate) {
    UseFrames({MakeFrame(500, FrameKind::Data, 1), MakeFrame(3000, FrameKind::Data, 2)}, 1'000'000,
              1000);
    const fs::path path = dir / "out.csv";
    Export(path, Decimal);
    EXPECT_EQ(ReadFile(path), "Time [s],Value,Type\n-0.000500,1,Data\n0.002000,2,Data\n");
}

TEST_F(ExportTest, NoFramesGivesTheHeaderAloneAndNoProgress) {
    UseFrames({});
    const fs::path path = dir / "out.csv";
    EXPECT_EQ(Export(path, Hexadecimal), Calls{});
    EXPECT_EQ(ReadFile(path), "Time [s],Value,Type\n");
}

TEST_F(ExportTest, CancelAtTheFirstFrameKeepsItsLine) {
    UseFrames(WrongPacket);
    const fs::path path = dir / "out.csv";
    EXPECT_EQ(Export(path, Hexadecimal, 0), (Calls{{0, 3}}));
    EXPECT_EQ(ReadFile(path), "Time [s],Value,Type\n0.000001,0x0E,Preamble\n");
}

// Far more lines than one written piece: every line comes out once and in
// order, whole or cut at a cancel deep into the run.
TEST_F(ExportTest, LongExportWholeAndCancelledMidway) {
    constexpr U64 Count = 9000;
    std::vector<Frame> frames;
    std::vector<std::string> lines = {"Time [s],Value,Type\n"};
    for (U64 i = 0; i < Count; ++i) {
        const U64 start = 1 + i * 1013;
        frames.push_back(MakeFrame(start, FrameKind::Data, i & 0xFF));
        char line[64];
        std::snprintf(line, sizeof line, "%llu.%06llu,%llu,Data\n",
                      static_cast<unsigned long long>(start / 1'000'000),
                      static_cast<unsigned long long>(start % 1'000'000),
                      static_cast<unsigned long long>(i & 0xFF));
        lines.emplace_back(line);
    }
    UseFrames(frames);
    const auto joined = [&](std::size_t lineCount) {
        std::string text;
        for (std::size_t i = 0; i < lineCount; ++i) text += lines[i];
        return text;
    };
    const fs::path path = dir / "out.csv";
    for (const U64 cancelAt : {U64{5000}, U64{8999}, ~U64{0}}) {
        SCOPED_TRACE(testing::Message() << "cancel at " << cancelAt);
        const Calls calls = Export(path, Decimal, cancelAt);
        const U64 exported = cancelAt < Count ? cancelAt + 1 : Count;
        EXPECT_EQ(calls.size(), exported);
        EXPECT_EQ(ReadFile(path), joined(exported + 1));
    }
}

TEST_F(ExportTest, ReplacesAnExistingFile) {
    const fs::path path = dir / "out.txt";
    std::ofstream(path) << std::string(4096, 'x') << "\nold,contents,here\n";
    UseFrames({MakeFrame(1, FrameKind::Data, 0xAB)});
    Export(path, Hexadecimal);
    EXPECT_EQ(ReadFile(path), "Time [s],Value,Type\n0.000001,0xAB,Data\n");
}

// Nothing reports the failure to the host, but progress still runs to the
// end (or to a cancel) so the host's export dialog finishes.
TEST_F(ExportTest, UnopenablePathWritesNothingAndStillReportsProgress) {
    UseFrames(WrongPacket);
    const fs::path missingDir = dir / "no-such-dir" / "out.csv";
    EXPECT_EQ(Export(missingDir, Hexadecimal), (Calls{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_FALSE(fs::exists(missingDir));
    EXPECT_FALSE(fs::exists(missingDir.parent_path()));

    EXPECT_EQ(Export(dir, Decimal, 1), (Calls{{0, 3}, {1, 3}}));
    EXPECT_TRUE(fs::is_directory(dir));
}

// A preamble's Value is its whole bit count, not the count's low byte; data,
// checksum and unknown kinds export the low byte only.
TEST_F(ExportTest, ValueColumnByKind) {
    UseFrames({
        MakeFrame(1, FrameKind::Preamble, 300),
        MakeFrame(2, FrameKind::Preamble, 0),
        MakeFrame(3, FrameKind::Preamble, 0xFFFF, FrameErrorFlag),
        MakeFrame(4, FrameKind::Data, 0x1FF),
        MakeFrame(5, FrameKind::Checksum, 0x3C3D, FrameErrorFlag),
        MakeFrame(6, 3, 0x3C3D),
        MakeFrame(7, 42, 0x3C3D, FrameErrorFlag),
    });
    const fs::path path = dir / "out.csv";
    Export(path, Decimal);
    EXPECT_EQ(ReadFile(path),
              "Time [s],Value,Type\n"
              "0.000001,300,Preamble\n"
              "0.000002,0,Preamble\n"
              "0.000003,65535,Preamble\n"
              "0.000004,255,Data\n"
              "0.000005,61,Checksum\n"
              "0.000006,61,Analyzer error\n"
              "0.000007,61,Analyzer error\n");
    Export(path, Hexadecimal);
    EXPECT_EQ(ReadFile(path),
              "Time [s],Value,Type\n"
              "0.000001,0x12C,Preamble\n"
              "0.000002,0x00,Preamble\n"
              "0.000003,0xFFFF,Preamble\n"
              "0.000004,0xFF,Data\n"
              "0.000005,0x3D,Checksum\n"
              "0.000006,0x3D,Analyzer error\n"
              "0.000007,0x3D,Analyzer error\n");
}

// The export reads what the decoder stored: a decoded 300-bit preamble shows
// its count, and the packet after it its bytes.
TEST_F(ExportTest, DecodedLongPreambleExportsItsFullCount) {
    DecodeResult r = Decode(DccSignal(1'000'000).Packet(300, {0x37, 0x74, 0x43}));
    ASSERT_EQ(r.frames.size(), 4u);
    session = std::move(r.session);
    const fs::path path = dir / "out.csv";
    Export(path, Decimal);
    std::istringstream lines(ReadFile(path));
    std::vector<std::string> valueAndType;
    std::string line;
    while (std::getline(lines, line)) valueAndType.push_back(line.substr(line.find(',') + 1));
    EXPECT_EQ(valueAndType, (std::vector<std::string>{"Value,Type", "300,Preamble", "55,Data",
                                                      "116,Data", "67,Checksum"}));
}

}  // namespace
