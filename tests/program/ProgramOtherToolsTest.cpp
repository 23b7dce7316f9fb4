// Other tools open what railsnoop simulate writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

// Has sigrok-cli open a session and a VCD file written by simulate, then compares the frames
// decoded from the session with those from sigrok-cli's own conversion of the VCD. This probe
// decides whether the test runs: when the shell cannot find or start the tool, the status is not
// zero and the test is skipped, not failed.
bool HaveSigrokCli() {
    return std::system("sigrok-cli --version >/dev/null 2>&1") == 0;
}

TEST(ProgramOtherTools, SigrokCliOpensWhatSimulateWrites) {
    if (!HaveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    ScratchDir dir;
    const std::string sr = dir / "sim.sr";
    const std::string vcd = dir / "sim.vcd";
    const std::string converted = dir / "converted.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", sr, "--duration", "100ms"}).status, 0);
    ASSERT_EQ(RunProgram({"simulate", "-o", vcd, "--duration", "100ms"}).status, 0);
    // sigrok-cli reads both and writes the VCD back out as its own session.
    ASSERT_EQ(std::system(("sigrok-cli -i '" + sr + "' --show >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("sigrok-cli -i '" + vcd + "' -I vcd -o '" + converted +
                           "' -O srzip"
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    const Outcome fromSr = RunProgram({"decode", sr, "--json"});
    const Outcome fromConverted = RunProgram({"decode", converted, "--json"});
    ASSERT_EQ(fromSr.status, 0) << fromSr.err;
    ASSERT_EQ(fromConverted.status, 0) << fromConverted.err;
    // Guards the comparison below, which two empty lists would pass.
    EXPECT_GT(JsonFrames(fromSr.out).size(), 50u);
    EXPECT_EQ(JsonFrames(fromConverted.out), JsonFrames(fromSr.out));
}
