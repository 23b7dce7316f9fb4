// `decode -` tells the format of what comes down the pipe by its first
// bytes: sigrok's own VCD and CSV output, a whole session, raw samples. Each
// decodes as the same capture given by name does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
