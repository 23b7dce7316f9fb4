// The railsnoop program's commands and options: help, version, info, the
// settings that choose the profile, and frames appearing while a stream is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ProgramCommandLine, HelpHasExamplesForEveryCommandAndVersionIsShown) {
    // Each command's help shows its own usage, an option of its own and examples.
    const std::vector<std::pair<std::string, std::string>> commands{
        {"decode", "--packets"}, {"simulate", "--output"}, {"info", "--plugin"}};
    for (const auto& [command, option] : commands) {
        SCOPED_TRACE(command);
        const Outcome run = RunProgram({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: railsnoop " + command), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(option), std::string::npos);
        EXPECT_NE(run.out.find("Examples:\n  railsnoop " + command), std::string::npos);
    }
    const Outcome version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("railsnoop ", 0), 0u) << version.out;
}

TEST(ProgramCommandLine, InfoShowsTheControlsAndTheSettingsText) {
    const Outcome run = RunProgram({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part : {"Analyzer:             DCC", "1000000 Hz", "\"DCC data line\"",
                             "\"Display strict timing errors\"", "\"Export as text/csv file\"",
                             ".txt", ".csv", "\"DCC\": none chosen"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

TEST(ProgramCommandLine, StrictAndSettingsTextChooseTheProfile) {
    // Packet C of the simulated cycle has a 12-bit preamble: flagged only when
    // strict timing is on, whether by the check box or by settings text.
    const Outcome standard = RunProgram({"decode", "--duration", "40ms", "--json"});
    const Outcome strict = RunProgram({"decode", "--duration", "40ms", "--json", "--strict"});
    ASSERT_EQ(strict.status, 0) << strict.err;
    const auto flagged = [](const std::string& out) {
        const std::vector<std::string> lines = Lines(out);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("\"flags\":128") != std::string::npos;
        });
    };
    EXPECT_EQ(flagged(standard.out), 1);  // packet D's checksum
    EXPECT_EQ(flagged(strict.out), 2);    // and packet C's preamble

    auto session = NewSession();
    ConfigureSession(*session, true);
    const Outcome loaded = RunProgram(
        {"decode", "--duration", "40ms", "--json", "--settings", session->SaveSettings()});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(JsonFrames(loaded.out), JsonFrames(strict.out));
}

TEST(ProgramCommandLine, FramesFromAStreamAppearBeforeItEnds) {
    const std::string samples = RawSamples(*ShortSignal().ToCapture());
    LiveProgram program({"decode", "-", "--samplerate", "1M", "--json"}, {});
    // The first packet only; standard input stays open.
    const std::string firstPacket = samples.substr(0, 6300);
    program.Write(firstPacket);
    const bool early = program.ReadUntil("\"kind\":\"Checksum\"");
    program.Write(samples.substr(firstPacket.size()));
    const int status = program.Finish();
    const std::string& seen = program.Out();
    EXPECT_TRUE(early) << "no frame before the end of the input; seen:\n" << seen;
    EXPECT_EQ(status, 0) << program.Err();
    const std::vector<FrameView> frames = JsonFrames(seen);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const FrameView& frame) { return frame.kind == 2; }),
              2)
        << seen;
}
