// The railsnoop program reads every capture format, and with no file the
// plug-in's simulated signal, to the same frames and markers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

// 200 ms of the simulated signal: five cycles and part of a sixth, so the cut
// at the end falls inside a packet as it would in a real capture.
constexpr U64 SimulatedSamples = 200'000;

// The tests here compare the program's output with one reference, decoded inside the test process
// from the same simulated signal. Capture and reference are built once and shared, so a test must
// only read them; the scratch folder belongs to a single test, because GoogleTest creates a new
// fixture object for each.
class SimulatedFormats : public ::testing::Test {
protected:
    // The capture comes first because the reference is decoded from it. 200'000 samples at 1 MHz
    // last 200 ms, which is why the tests pass --duration 200ms; change one and the other has to
    // follow.
    static void SetUpTestSuite() {
        capture = SimulatedCapture(SimulatedSamples, 1'000'000);
        reference = std::make_unique<DecodeResult>(Decode(capture));
    }
    // Released in the reverse of the order they were made, and here instead of at program exit,
    // where the order of destruction among statics in different files is not fixed.
    static void TearDownTestSuite() {
        reference.reset();
        capture.reset();
    }
    inline static std::shared_ptr<hostside::Capture> capture;
    inline static std::unique_ptr<DecodeResult> reference;
    ScratchDir dir;
};

TEST_F(SimulatedFormats, DefaultDecodeIsThePluginsSimulatedSignal) {
    // Guards the comparison below: two empty lists of frames would be equal and prove nothing.
    ASSERT_GT(reference->frames.size(), 100u);
    // No file is named, so the program has to generate the signal itself.
    const Outcome run = RunProgram({"decode", "--duration", "200ms", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonFrames(run.out), reference->FrameViews());
    EXPECT_EQ(JsonMarkers(run.out), reference->MarkerViews());
}

TEST_F(SimulatedFormats, EveryFormatDecodesToTheSameFrames) {
    const std::string raw = RawSamples(*capture);
    struct Case {
        const char* name;
        // Makes the input and returns the arguments that select it, which the loop places between
        // decode and --json. Only the standard input case has bytes in stdinBytes.
        std::function<std::vector<std::string>()> prepare;
        std::string stdinBytes;
    };
    const std::vector<Case> cases{
        {"sr written by simulate",
         [&] {
             const std::string path = dir / "sim.sr";
             // EXPECT and not ASSERT: a failing ASSERT does a plain return, which does not compile
             // in a lambda that returns a value. If simulate fails, the decode of its file is
             // still tried.
             EXPECT_EQ(RunProgram({"simulate", "-o", path, "--duration", "200ms"}).status, 0);
             return std::vector<std::string>{path};
         },
         ""},
        {"vcd written by simulate",
         [&] {
             // The command differs from the one above only in the file's ending, so the ending is
             // what picks the format written.
             const std::string path = dir / "sim.vcd";
             EXPECT_EQ(RunProgram({"simulate", "-o", path, "--duration", "200ms"}).status, 0);
             return std::vector<std::string>{path};
         },
         ""},
        {"csv of transitions",
         [&] {
             WriteFile(dir / "sim.csv", CsvTransitions(*capture));
             return std::vector<std::string>{dir / "sim.csv", "--samplerate", "1MHz"};
         },
         ""},
        {"raw file, 2-byte samples, signal on bit 9",
         [&] {
             // Bit 9 needs 2-byte samples, since a 1-byte sample has only bits 0 to 7. The same
             // width and bit must be given to the program as --unitsize and --channel.
             WriteFile(dir / "sim.raw", RawSamples(*capture, 2, 9));
             return std::vector<std::string>{
                 dir / "sim.raw", "--samplerate", "1M", "--unitsize", "2", "--channel", "9"};
         },
         ""},
        {"raw from standard input",
         [] {
             return std::vector<std::string>{"-", "--samplerate", "1000000"};
         },
         raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"decode"};
        for (const std::string& arg : c.prepare()) args.push_back(arg);
        args.push_back("--json");
        const Outcome run = RunProgram(args, c.stdinBytes);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(JsonFrames(run.out), reference->FrameViews());
        EXPECT_EQ(JsonMarkers(run.out), reference->MarkerViews());
        // Equal frames would not reveal a lost tail after the last edge, so the length is checked
        // too: 200 ms at 1 MHz is 200000 samples.
        EXPECT_NE(run.out.find("\"samples\":200000"), std::string::npos) << Lines(run.out).back();
    }
}

// Compares a session with copies that have bytes added at the end: zeros are accepted with a note
// on standard error and status 0, other bytes are refused with status 2 and no output.
TEST(SessionPadding, ZeroBytesAfterTheEndRecordAreIgnoredAndSaidSo) {
    ScratchDir dir;
    const std::string session = dir / "dcc.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", session, "--duration", "100ms"}).status, 0);
    const Outcome plain = RunProgram({"decode", session, "--json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string bytes = ReadFile(session);

    // The count constructor is needed because a string literal converted to std::string would stop
    // at its first zero byte.
    WriteFile(dir / "padded.sr", bytes + std::string(100, '\0'));
    const Outcome padded = RunProgram({"decode", dir / "padded.sr", "--json"});
    ASSERT_EQ(padded.status, 0) << padded.err;
    // The same results; only the first line names the other file.
    std::vector<std::string> paddedLines = Lines(padded.out);
    std::vector<std::string> plainLines = Lines(plain.out);
    // front() and erase(begin()) are undefined on an empty vector, so both lists are checked
    // before use.
    ASSERT_FALSE(paddedLines.empty());
    ASSERT_FALSE(plainLines.empty());
    EXPECT_NE(paddedLines.front().find("padded.sr"), std::string::npos) << paddedLines.front();
    paddedLines.erase(paddedLines.begin());
    plainLines.erase(plainLines.begin());
    EXPECT_EQ(paddedLines, plainLines);
    EXPECT_NE(padded.err.find("100 zero bytes after the session's end record, ignored as padding"),
              std::string::npos)
        << padded.err;

    // A session of several channels is opened again for the channel search
    // and the side channels: the padding is still told once.
    WriteFile(dir / "list.txt", "03 3F 9D answer ch1 adr_low=3\n81 F8\n");
    const std::string five = dir / "five.sr";
    ASSERT_EQ(
        RunProgram({"simulate", "-o", five, "--packets", dir / "list.txt", "--answers"}).status, 0);
    WriteFile(dir / "five-padded.sr", ReadFile(five) + std::string(100, '\0'));
    const Outcome searched = RunProgram({"decode", dir / "five-padded.sr", "--quiet"});
    ASSERT_EQ(searched.status, 0) << searched.err;
    const std::string note = "ignored as padding";
    // The second search starts one past the first hit, so it finds only a repeat of the note.
    const std::size_t first = searched.err.find(note);
    ASSERT_NE(first, std::string::npos) << searched.err;
    EXPECT_EQ(searched.err.find(note, first + 1), std::string::npos) << searched.err;

    // Bytes that are not padding still make the archive suspect.
    WriteFile(dir / "appended.sr", bytes + std::string(100, 'x'));
    const Outcome appended = RunProgram({"decode", dir / "appended.sr", "--json"});
    EXPECT_EQ(appended.status, 2) << appended.err;
    EXPECT_EQ(appended.out, "");
}
