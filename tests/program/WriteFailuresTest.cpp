// Output that cannot be written: a full device, a pipe closed early (with
// SIGPIPE ignored, as some parents leave it), an export to a device, and
// simulate's files, which never appear half written under their final name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Makes the program's output fail or stop midway, then checks the exit status, the message and
// what is left on disk. Most tests go through RunProgram, whose hook redirects output or sets
// limits for the run, while those that must close a pipe or send a signal during the run fork and
// exec by themselves. Failed or refused output ends with status 2, a closed pipe with 128 +
// SIGPIPE, and an interrupt with 130.
const std::string CannotWrite =
    "railsnoop: cannot write standard output: No space left on device\n";

// Standard output to /dev/full.
void OutputToFullDevice() {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
}

TEST(WriteFailures, AFullDeviceIsReportedAndTheStatusIs2) {
    // Long and short outputs are both here: a few lines of help or summary may sit whole in a
    // buffer, so that the error shows only when it is flushed at the end.
    const std::vector<std::vector<std::string>> runs = {
        {"decode", "--duration", "2s"},
        {"decode", "--duration", "2s", "--json"},
        {"decode", "--duration", "2s", "--packets"},
        {"decode", "--duration", "2s", "--quiet"},
        {"info"},
        {"decode", "--help"},
    };
    for (const std::vector<std::string>& args : runs) {
        const Outcome run = RunProgram(args, "", OutputToFullDevice);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args.back();
        // The whole of standard error is compared, so the failure must be reported once, however
        // many writes it hits.
        EXPECT_EQ(run.err, CannotWrite) << args[0] << " " << args.back();
    }
}

struct PipeRun {
    // The exit code, or 128 plus the signal number when a signal ended the program.
    int status = -1;
    std::string firstBytes;
    std::string err;
};

// Runs the program with standard output into a pipe, reads the first of it
// and closes the pipe, then waits for the program to end.
PipeRun RunIntoClosedPipe(const std::vector<std::string>& args, bool ignoreSigpipe) {
    LiveProgram program(args, {}, [ignoreSigpipe] {
        signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
    });
    program.ReadUntil("{\"");
    PipeRun run;
    run.firstBytes = program.Out();
    program.CloseOutput();
    run.status = program.Finish();
    run.err = program.Err();
    return run;
}

TEST(WriteFailures, AClosedPipeEndsTheRunAtOnceAndQuietly) {
    ScratchDir dir;
    // A long run with an export: the export is written only at the end of a
    // run, so its absence shows that the run stopped where the pipe closed.
    for (bool ignoreSigpipe : {true, false}) {
        const fs::path exportPath = dir / "frames.csv";
        const PipeRun run = RunIntoClosedPipe(
            {"decode", "--duration", "10min", "--json", "--export", exportPath.string()},
            ignoreSigpipe);
        SCOPED_TRACE(ignoreSigpipe ? "SIGPIPE ignored" : "SIGPIPE default");
        EXPECT_EQ(run.firstBytes.substr(0, 2), "{\"");
        EXPECT_EQ(run.status, 128 + SIGPIPE);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(exportPath)) << "the run went on to its end";
    }
}

TEST(WriteFailures, AnExportToADeviceIsCheckedLikeAFile) {
    const Outcome full = RunProgram({"decode", "--quiet", "--export", "/dev/full"});
    EXPECT_EQ(full.status, 2);
    // One line only: the failed export is not reported a second time when the file is closed or
    // the run ends.
    EXPECT_EQ(Lines(full.err).size(), 1u) << full.err;
    EXPECT_NE(full.err.find("railsnoop: /dev/full: cannot export: No space left on device"),
              std::string::npos)
        << full.err;
    // A device that takes it gets the whole export.
    const Outcome null = RunProgram({"decode", "--quiet", "--export", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(null.err, "");
}

TEST(WriteFailures, AnExportNeedsAFileNameNotAnOption) {
    // An empty name, an option taken as the name, and the same in the form with an equals sign.
    // Only a part of each message is compared.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"decode", "--export", ""}, "--export: needs a file name"},
        {{"decode", "--export", "--quiet"}, "--export: looks like an option, not a file name"},
        {{"decode", "--export=-q"}, "(./-q for a file named so)"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No output at all shows that the name is refused before decoding starts.
        EXPECT_EQ(run.out, "") << "the run went ahead";
    }
}

// The files in a folder, by name.
std::vector<std::string> Names(const fs::path& folder) {
    // The folder's order is unspecified, so a caller expecting more than one name has to sort the
    // result.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A page or a plot given a device (here through a link) is written to it as
// it is, never renamed over or removed; a refused plot leaves a file of that
// name as it was; none leaves a temporary file behind.
TEST(WriteFailures, PagesAndPlotsGoToDevicesAsTheyAreAndLeaveFilesWholeOrUntouched) {
    ScratchDir dir;
    const std::string session = (dir / "dcc.sr").string();
    const std::string dump = (dir / "dcc.vcd").string();
    for (const std::string& file : {session, dump}) {
        ASSERT_EQ(RunProgram({"simulate", "-o", file, "--duration", "100ms"}).status, 0);
    }
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_symlink("/dev/full", dir / "full");
    WriteFile(dir / "kept.svg", "kept");
    const std::string null = (dir / "null").string(), full = (dir / "full").string();
    const std::string kept = (dir / "kept.svg").string();
    // At 100 kHz a sample lasts 10 microseconds, so a 58 microsecond half of a DCC one bit covers
    // fewer than six. The cases using this expect the plot to be refused.
    const std::vector<std::string> coarse = {"timing", dump, "--samplerate", "100k", "--plot"};
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"view", session, "-o", null}, 0, ""},
        {{"view", session, "-o", full}, 2, "writing the page failed"},
        {{"timing", session, "--plot", null}, 0, ""},
        {{"timing", session, "--plot", full}, 2, "the plot could not be written whole"},
        {{coarse[0], coarse[1], coarse[2], coarse[3], coarse[4], null}, 2, "no plot at 100 kHz"},
        {{coarse[0], coarse[1], coarse[2], coarse[3], coarse[4], kept}, 2, "no plot at 100 kHz"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Added last, which leaves the output path second from the end for the trace below.
        args.push_back("--no-progress");
        const Outcome run = RunProgram(args);
        SCOPED_TRACE(args[0] + " to " + args[args.size() - 2]);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // is_symlink looks at the link itself and is_character_file follows it. Together they show
        // that the link is still there and still leads to a device; a rename over it would leave a
        // regular file.
        EXPECT_TRUE(fs::is_symlink(dir / "null") && fs::is_character_file(dir / "null"));
        EXPECT_TRUE(fs::is_symlink(dir / "full") && fs::is_character_file(dir / "full"));
        EXPECT_EQ(ReadFile(dir / "kept.svg"), "kept");
        std::vector<std::string> names = Names(dir / "");
        std::sort(names.begin(), names.end());
        // The full list is compared after every case, so a temporary file fails the case that left
        // it.
        EXPECT_EQ(names, (std::vector<std::string>{"dcc.sr", "dcc.vcd", "full", "kept.svg", "null"}));
    }
}

// The parameter is the file's extension, by which simulate is told the format, and every test
// below runs once for each.
class SimulateOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(SimulateOutput, AppearsWholeUnderItsNameWithTheUsualMode) {
    ScratchDir dir;
    fs::create_directories(dir / "out");
    const fs::path file = dir / "out" / (std::string("dcc") + GetParam());
    // The fixed umask makes the mode predictable: 0666 without the bits of 022 is 0644. A
    // temporary file made with a narrower mode would show here if it kept that mode.
    const Outcome run = RunProgram({"simulate", "-o", file.string(), "--duration", "100ms"}, "",
                                   [] { umask(022); });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{file.filename().string()});
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_P(SimulateOutput, AWriteErrorLeavesNoFile) {
    ScratchDir dir;
    fs::create_directories(dir / "out");
    const fs::path file = dir / "out" / (std::string("dcc") + GetParam());
    // Files may grow to 64 KiB only: the write fails as on a full disk.
    const Outcome run = RunProgram({"simulate", "-o", file.string(), "--duration", "10s"}, "", [] {
        // Without this the limit would kill the program before it could report the error and
        // remove its file. As raw samples, 10 s at 1 MHz is about 10 MB, far over the 64 KiB
        // allowed.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 64 * 1024, 64 * 1024 };
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{}) << "a file was left behind";
}

TEST_P(SimulateOutput, AnInterruptLeavesNoFile) {
    for (int signals : {1, 2}) {
        ScratchDir dir;
        fs::create_directories(dir / "out");
        const fs::path file = dir / "out" / (std::string("dcc") + GetParam());
        LiveProgram program({"simulate", "-o", file.string(), "--duration", "24h"}, {});
        // Interrupt once the writing has begun (its temporary file is there).
        ASSERT_TRUE(program.ReadUntil([&] { return !Names(dir / "out").empty(); }));
        for (int i = 0; i < signals; ++i) program.Signal(SIGINT);
        const int status = program.Finish();
        SCOPED_TRACE(std::to_string(signals) + " signal(s)");
        EXPECT_EQ(status, 130) << program.Err();
        EXPECT_EQ(program.EndedBySignal(), 0);
        EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{}) << "a file was left behind";
    }
}

// Test names may not hold a dot, so the name skips the first character: \".sr\" becomes \"sr\".
INSTANTIATE_TEST_SUITE_P(Formats, SimulateOutput, ::testing::Values(".sr", ".vcd", ".bin"),
                         [](const auto& info) { return std::string(info.param + 1); });

}  // namespace
