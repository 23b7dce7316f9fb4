// `decode -` tells the format of what comes down the pipe by its first
// bytes: sigrok's own VCD and CSV output, a whole session, raw samples. Each
// decodes as the same capture given by name does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

namespace {

std::string ShellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
    return out;
}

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
