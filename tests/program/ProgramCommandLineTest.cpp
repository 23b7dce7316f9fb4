// The railsnoop program's commands and options: help, version, info, the
// settings that choose the profile, and frames appearing while a stream is read.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

// Reads what the child has written to the pipe until `wanted` shows up, the
// pipe closes, or a generous deadline passes (a hang must fail, not block).
bool WaitForText(int fd, std::string& seen, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST(ProgramCommandLine, FramesFromAStreamAppearBeforeItEnds) {
    const std::string samples = RawSamples(*ShortSignal().ToCapture());
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(RAILSNOOP_PROGRAM_PATH, RAILSNOOP_PROGRAM_PATH, "decode", "-", "--samplerate", "1M",
              "--json", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    signal(SIGPIPE, SIG_IGN);
    // The first packet only; standard input stays open.
    const std::string firstPacket = samples.substr(0, 6300);
    ASSERT_EQ(write(toChild[1], firstPacket.data(), firstPacket.size()),
              static_cast<ssize_t>(firstPacket.size()));
    std::string seen;
    const bool early = WaitForText(fromChild[0], seen, "\"kind\":\"Checksum\"");
    const std::string rest = samples.substr(firstPacket.size());
    EXPECT_EQ(write(toChild[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(toChild[1]);
    WaitForText(fromChild[0], seen, "{\"summary\"");
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(early) << "no frame before the end of the input; seen:\n" << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<FrameView> frames = JsonFrames(seen);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const FrameView& frame) { return frame.kind == 2; }),
              2)
        << seen;
}
