// `decode -` tells the format of what comes down the pipe by its first
// bytes: sigrok's own VCD and CSV output, a whole session, raw samples. Each
// decodes as the same capture given by name does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

namespace {

// The program reading bytes from a real pipe.
Outcome Piped(const std::vector<std::string>& args, const std::string& bytes) {
    LiveProgram program(args, {});
    program.Write(bytes);
    program.CloseInput();
    Outcome outcome;
    outcome.status = program.Finish();
    outcome.out = program.Out();
    outcome.err = program.Err();
    return outcome;
}

}  // namespace

TEST(StreamFormat, SigrokOutputAndSessionsDecodeFromAPipeWithoutFormat) {
    ScratchDir dir;
    const std::string session = dir / "dcc.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", session, "--duration", "60ms"}).status, 0);
    const Outcome byName = RunProgram({"decode", session, "--packets"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    ASSERT_NE(byName.out.find("packets:        "), std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"vcd", ShellOutput("sigrok-cli -i '" + session + "' -O vcd")},
        {"csv", ShellOutput("sigrok-cli -i '" + session + "' -O csv")},
        {"sr", ReadFile(session)},
    };
    for (const Case& each : cases) {
        ASSERT_GT(each.bytes.size(), 100u) << each.what;
        const Outcome piped = Piped({"decode", "-", "--packets"}, each.bytes);
        EXPECT_EQ(piped.status, 0) << each.what << ": " << piped.err;
        EXPECT_EQ(piped.out, byName.out) << each.what;
    }
    // Raw samples state no rate: the same as before, --samplerate is needed.
    const std::string raw = ShellOutput("sigrok-cli -i '" + session + "' -O binary");
    const Outcome piped = Piped({"decode", "-", "--packets", "--samplerate", "1M"}, raw);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, byName.out);
}

TEST(StreamFollowing, EachPacketIsShownWhileThePipeIsStillOpen) {
    // A real capture's raw samples, written a piece at a time: each packet's
    // line comes before the input goes on or ends, and the whole is what
    // the file decodes to.
    const std::string capture = std::string(EXAMPLE_CAPTURES_DIR) + "/decoder_2_light.sr";
    const std::string raw = ShellOutput("unzip -p '" + capture + "' 'logic-1-*'");
    ASSERT_EQ(raw.size(), 5498880u);
    const Outcome byName = RunProgram({"decode", capture, "--packets"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    const std::vector<std::string> expected = Lines(byName.out);

    LiveProgram program({"decode", "-", "--samplerate", "1M", "--channel", "0", "--packets"}, {});
    // Up to 0.25 s, then to 1 s: the lines of the packets ended by then.
    const struct {
        std::size_t upTo;
        const char* last;
    } pieces[] = {{250'000, "0.229200  loco 2           stop forward (28 steps)"},
                  {1'000'000, nullptr}};
    std::size_t sent = 0;
    for (const auto& piece : pieces) {
        program.Write(raw.substr(sent, piece.upTo - sent));
        sent = piece.upTo;
        const std::string last =
            piece.last ? piece.last : expected[std::count_if(expected.begin(), expected.end(),
                                                             [](const std::string& line) {
                                                                 return line.rfind("0.", 0) == 0 &&
                                                                        std::stod(line) < 0.99;
                                                             }) - 1];
        ASSERT_TRUE(program.ReadUntil(last)) << "not shown while the input is open: " << last;
    }
    program.Write(raw.substr(sent));
    program.CloseInput();
    EXPECT_EQ(program.Finish(), 0) << program.Err();
    EXPECT_EQ(Lines(program.Out()), expected);
}

namespace {

// Where the first time stamp at or after t starts in sigrok's VCD ("#t v!").
std::size_t VcdOffsetAt(const std::string& vcd, unsigned long t) {
    for (std::size_t at = vcd.find("\n#"); at != std::string::npos; at = vcd.find("\n#", at + 1)) {
        if (std::stoul(vcd.substr(at + 2, 12)) >= t) return at + 1;
    }
    return vcd.size();
}

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

}  // namespace

TEST(StreamFollowing, APauseIsToldWithItsTimesAndWhatCameBeforeItIsShown) {
    // The writer sends a quarter of a second of a real capture and holds
    // the pipe open: the packets it held are shown during the pause, which
    // is told once (where the capture had come to, the wall clock), and
    // again when the rest comes; the whole is what the file decodes to.
    const std::string capture = std::string(EXAMPLE_CAPTURES_DIR) + "/decoder_2_light.sr";
    const Outcome byName = RunProgram({"decode", capture, "--packets"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    const std::string raw = ShellOutput("unzip -p '" + capture + "' 'logic-1-*'");
    const std::string vcd = ShellOutput("sigrok-cli -i '" + capture + "' -O vcd");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string bytes;
        std::size_t pauseAt;
        std::string captureTime;  // in the notes
    };
    const std::vector<Case> cases{
        {"raw", {"decode", "-", "--samplerate", "1M", "--channel", "0", "--packets"}, raw,
         250'000, R"(at 0\.250000 s of the capture)"},
        // A VCD's edges are read in batches: those of the quarter are handed
        // on when the pipe goes quiet.
        {"vcd", {"decode", "-", "--packets"}, vcd, VcdOffsetAt(vcd, 250'000),
         R"(at 0\.24\d{4} s of the capture)"},
    };
    const std::string wall = R"(\d\d:\d\d:\d\d\.\d{3})";
    for (const Case& each : cases) {
        LiveProgram program(each.args, {});
        program.Write(each.bytes.substr(0, each.pauseAt));
        ASSERT_TRUE(program.ReadUntil("0.229200  loco 2           stop forward (28 steps)"))
            << each.what << ": not shown during the pause\n" << program.Out() << program.Err();
        const std::string quiet = "(?:^|\n)railsnoop: standard input: nothing came for 1\\.\\d s after " +
                                  wall + ", " + each.captureTime +
                                  R"(; waiting for more \(Ctrl-C ends the run\)\n)";
        EXPECT_TRUE(program.ReadUntil([&] { return Matches(program.Err(), quiet); }))
            << each.what << "\n" << program.Err();
        program.Write(each.bytes.substr(each.pauseAt));
        const std::string again = "(?:^|\n)railsnoop: standard input: input again at " + wall +
                                  R"( after \d+\.\d s without, )" + each.captureTime + "\n";
        EXPECT_TRUE(program.ReadUntil([&] { return Matches(program.Err(), again); }))
            << each.what << "\n" << program.Err();
        program.CloseInput();
        EXPECT_EQ(program.Finish(), 0) << each.what << ": " << program.Err();
        EXPECT_EQ(program.Out(), byName.out) << each.what;
    }
}

TEST(StreamFollowing, AnInputThatBreaksOffIsToldWithItsTimeAndWhatCameIsKept) {
    ScratchDir dir;
    const std::string session = dir / "dcc.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", session, "--duration", "3s"}).status, 0);
    const std::string whole = ReadFile(session);
    // Its first 1.5 s in samples of two bytes, the channel in the first.
    std::string wide;
    for (const char sample : ShellOutput("sigrok-cli -i '" + session + "' -O binary").substr(0, 1'500'000)) {
        wide += sample;
        wide += '\0';
    }
    const std::string vcd = ShellOutput("sigrok-cli -i '" + session + "' -O vcd");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string bytes;
        std::string captureTime;
        std::string damage;  // what the damage says
    };
    const std::vector<Case> cases{
        // A session whose writer stopped part way, its end never sent.
        {"sr", {"decode", "-", "--packets"}, whole.substr(0, whole.size() / 2),
         R"(at 1\.\d{6} s of the capture)", "the session is cut short"},
        // Samples of two bytes, the last one half there.
        {"raw", {"decode", "-", "--packets", "--samplerate", "1M", "--unitsize", "2"},
         wide.substr(0, wide.size() - 1), R"(at 1\.499999 s of the capture)",
         "ends 1 byte into a sample"},
        // A VCD stopped inside a time stamp: "#150" of "#1500123".
        {"vcd", {"decode", "-", "--packets"}, vcd.substr(0, VcdOffsetAt(vcd, 1'500'000) + 4),
         R"(at 1\.\d{6} s of the capture)",
         "to #150; time stamps must not decrease; the input ends there, in the middle of its "
         "line: it was likely cut short"},
    };
    for (const Case& each : cases) {
        LiveProgram program(each.args, {});
        program.Write(each.bytes);
        program.CloseInput();
        EXPECT_EQ(program.Finish(), 2) << each.what << ": " << program.Err();
        EXPECT_TRUE(Matches(program.Err(), R"(railsnoop: standard input: broke off at \d\d:\d\d:\d\d\.\d{3}, )" +
                                               each.captureTime +
                                               "; what came before it is decoded\n"))
            << each.what << "\n" << program.Err();
        EXPECT_NE(program.Err().find("(the capture is damaged from there on"), std::string::npos)
            << each.what << "\n" << program.Err();
        EXPECT_NE(program.Err().find(each.damage), std::string::npos)
            << each.what << "\n" << program.Err();
        // What came before the break is decoded and summed up.
        EXPECT_NE(program.Out().find("\n0.0"), std::string::npos) << each.what;
        EXPECT_NE(program.Out().find("packets:        "), std::string::npos) << each.what;
    }
}
