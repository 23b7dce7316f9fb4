// Ctrl-C and SIGTERM in the middle of a run: what was decoded is shown and
// exported whole, the summary says where the run stopped, the status is 130;
// a second signal ends the program at once. Each signal is sent on an event
// (output seen, a pipe full, input held open), never after a wait: 130 is
// then the program's own status after it handled the signal, as
// EndedBySignal() == 0 shows, not a status the signal gave by killing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

using namespace std::chrono_literals;

namespace {

// Three hours of the simulated signal: seconds of work, so a signal sent once
// the first frames show comes in the middle.
const std::vector<std::string> LongDecode{"decode", "--duration", "3h"};

// The run ended in the program's own exit after it handled a signal.
void ExpectHandledInterrupt(LiveProgram& program) {
    EXPECT_EQ(program.Finish(), 130) << program.Err();
    EXPECT_EQ(program.EndedBySignal(), 0) << "the signal ended the program before it was handled";
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// True once a thread of the program waits in poll(2), as a read of a silent
// pipe does (only after the program watches for signals); false if it ends.
bool WaitsInPoll(const LiveProgram& program) {
    const std::string tasks = "/proc/" + std::to_string(program.Pid()) + "/task";
    for (;;) {
        std::error_code error;
        std::filesystem::directory_iterator threads(tasks, error);
        if (error) return false;
        for (const auto& thread : threads) {
            std::ifstream wchan(thread.path() / "wchan");
            std::string where;
            std::getline(wchan, where);
            if (where.find("poll") != std::string::npos) return true;
        }
        std::this_thread::sleep_for(1ms);
    }
}

}  // namespace

TEST(ProgramInterrupt, SigintShowsWhatWasDecodedAndExportsItWhole) {
    ScratchDir dir;
    const std::string exportPath = dir / "frames.csv";
    LiveProgram program(With(LongDecode, {"--json", "--export", exportPath}), {});
    ASSERT_TRUE(program.ReadUntil("\"frame\":100,")) << program.Err();
    program.Signal(SIGINT);
    ExpectHandledInterrupt(program);

    const std::vector<std::string> lines = Lines(program.Out());
    ASSERT_FALSE(lines.empty());
    const std::string& summary = lines.back();
    ASSERT_EQ(summary.rfind("{\"summary\":", 0), 0u) << summary;
    EXPECT_NE(summary.find("\"interrupted\":true"), std::string::npos) << summary;
    // Every frame decoded before the stop is there, numbered without a gap,
    // and the export holds the same frames and its header.
    const std::vector<FrameView> frames = JsonFrames(program.Out());
    ASSERT_GT(frames.size(), 100u);
    const unsigned long long counted = *Field(summary, "Preamble") + *Field(summary, "Data") +
                                       *Field(summary, "Checksum") + *Field(summary, "Unknown");
    EXPECT_EQ(counted, frames.size());
    unsigned long long next = 0;
    for (const std::string& line : lines) {
        if (const auto index = Field(line, "frame")) {
            EXPECT_EQ(*index, next++);
        }
    }
    const std::vector<std::string> exported = Lines(ReadFile(exportPath));
    EXPECT_EQ(exported.size(), frames.size() + 1);
    EXPECT_EQ(exported.front(), "Time [s],Value,Type");
    // Stopped well before the end of the three hours.
    const unsigned long long at = *Field(summary, "interruptedAt");
    EXPECT_GE(at, frames.back().start);
    EXPECT_LT(at, 3ull * 3600 * 1000000);
    EXPECT_EQ(program.Err(), "");
}

TEST(ProgramInterrupt, TableSummarySaysWhereOfHowLong) {
    LiveProgram program(LongDecode, {});
    ASSERT_TRUE(program.ReadUntil("Checksum  0x43")) << program.Err();
    program.Signal(SIGINT);
    ExpectHandledInterrupt(program);
    const std::vector<std::string> lines = Lines(program.Out());
    ASSERT_GT(lines.size(), 8u);
    // "interrupted at 4.213 s of 10800 s", after the rest of the summary.
    const std::string& last = lines.back();
    EXPECT_EQ(last.rfind("interrupted at ", 0), 0u) << last;
    EXPECT_NE(last.find(" s of 10800 s"), std::string::npos) << last;
    // The summary starts with its packet count, after an empty line.
    std::size_t summary = lines.size() - 1;
    while (summary > 0 && lines[summary].rfind("packets:", 0) != 0) --summary;
    ASSERT_GT(summary, 0u) << program.Out();
    EXPECT_EQ(lines[summary - 1], "");
}

TEST(ProgramInterrupt, SigtermStopsAStreamThatHasStalled) {
    // Standard input stays open and silent after the first packet: the run
    // must not wait for more.
    LiveProgram program({"decode", "-", "--samplerate", "1M", "--json"}, {});
    program.Write(RawSamples(*ShortSignal().ToCapture()).substr(0, 6300));
    ASSERT_TRUE(program.ReadUntil("\"kind\":\"Checksum\"")) << program.Err();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.EndsWithin(60s)) << "still waiting for input";
    ExpectHandledInterrupt(program);
    const std::vector<std::string> lines = Lines(program.Out());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"packets\":1,"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"interrupted\":true"), std::string::npos) << lines.back();
    EXPECT_EQ(JsonFrames(program.Out()).size(), 4u);
}

TEST(ProgramInterrupt, StreamOfUnknownLengthSaysWhereButNotOfHowLong) {
    // Standard error on a terminal: the progress bar shows that the run is
    // under way, reading a stream that stays open.
    LiveProgram program({"decode", "-", "--samplerate", "1M", "--quiet"},
                        {LiveProgram::Stream::Pipe, LiveProgram::Stream::Terminal});
    program.Write(RawSamples(*ShortSignal().ToCapture()).substr(0, 6300));
    ASSERT_TRUE(program.ReadUntil(" s of signal")) << program.Terminal();
    program.Signal(SIGINT);
    ASSERT_TRUE(program.EndsWithin(60s)) << "still waiting for input";
    ExpectHandledInterrupt(program);
    const std::vector<std::string> lines = Lines(program.Out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("interrupted at 0.00", 0), 0u) << program.Out();
    EXPECT_EQ(lines.back().find(" of "), std::string::npos) << lines.back();
}

TEST(ProgramInterrupt, SecondSignalEndsAtOnce) {
    // Nobody reads the table, so the program soon blocks writing it: the first
    // signal cannot finish the output, the second ends the program anyway.
    LiveProgram program(LongDecode, {});
    ASSERT_TRUE(program.ReadUntil("Checksum")) << program.Err();
    ASSERT_TRUE(program.WaitUntilOutputBlocked());
    program.Signal(SIGINT);
    EXPECT_FALSE(program.EndsWithin(300ms)) << "the first signal lets the output finish";
    program.Signal(SIGINT);
    ASSERT_TRUE(program.EndsWithin(60s));
    ExpectHandledInterrupt(program);
}

TEST(ProgramInterrupt, TimingReportSaysItCoversOnlyWhatCameBefore) {
    // The report of what was read before the signal says it was interrupted:
    // last in the text, in the one JSON object.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> args{"timing", "--duration", "3h"};
        if (json) args.push_back("--json");
        // Seconds of work ahead; the signal comes once the progress bar
        // shows the run under way.
        LiveProgram program(args, {LiveProgram::Stream::Pipe, LiveProgram::Stream::Terminal});
        ASSERT_TRUE(program.ReadUntil("decoding [")) << program.Terminal();
        program.Signal(SIGINT);
        ExpectHandledInterrupt(program);
        const std::vector<std::string> lines = Lines(program.Out());
        ASSERT_FALSE(lines.empty()) << program.Err();
        if (json) {
            ASSERT_EQ(lines.size(), 1u) << program.Out();
            EXPECT_EQ(lines[0].rfind("{\"interrupted\":true,\"interruptedAt\":", 0), 0u)
                << lines[0];
            EXPECT_NE(lines[0].find("\"halfBits\""), std::string::npos) << lines[0];
        } else {
            EXPECT_NE(program.Out().find("half-bits"), std::string::npos) << program.Out();
            EXPECT_EQ(lines.back().rfind("interrupted at ", 0), 0u) << lines.back();
            EXPECT_NE(lines.back().find(" s of 10800 s"), std::string::npos) << lines.back();
        }
    }
    // Standard input stalled: the signal wakes the read that waits on it, so
    // what came before is reported all the same.
    // The progress bar on a terminal shows when the samples sent are being
    // decoded: a count of them that is not 0.
    LiveProgram stalled({"timing", "-", "--samplerate", "1M"},
                        {LiveProgram::Stream::Pipe, LiveProgram::Stream::Terminal});
    stalled.Write(RawSamples(*ShortSignal().ToCapture()).substr(0, 6300));
    ASSERT_TRUE(stalled.ReadUntil([&] {
        const std::string& shown = stalled.Terminal();
        const std::size_t at = shown.find(" of signal  ");
        return at != std::string::npos && at + 12 < shown.size() && shown[at + 12] != '0';
    })) << stalled.Terminal().substr(0, 300);
    stalled.Signal(SIGINT);
    ASSERT_TRUE(stalled.EndsWithin(60s)) << "still waiting for input";
    ExpectHandledInterrupt(stalled);
    const std::vector<std::string> lines = Lines(stalled.Out());
    ASSERT_FALSE(lines.empty()) << stalled.Terminal();
    EXPECT_NE(stalled.Out().find("capture:   0.006300 s, 86 edges"), std::string::npos)
        << stalled.Out();
    EXPECT_EQ(lines.back().rfind("interrupted at ", 0), 0u) << lines.back();
}

TEST(ProgramInterrupt, SignalHeardBeforeTheFirstSampleComes) {
    // Nothing has come on the pipe: the read that waits for the first sample
    // (or a VCD's header, or a FIFO's writer) still hears the signal.
    ScratchDir dir;
    const std::string fifo = dir / "silent.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> runs{
        {"decode", "-", "--samplerate", "1M"},
        {"decode", "-", "--format", "vcd"},
        {"timing", "-", "--format", "csv", "--samplerate", "1M"},
        {"decode", fifo, "--format", "raw", "--samplerate", "1M", "--unitsize", "2"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[1] + " " + args[3]);
        LiveProgram program(args, {});
        ASSERT_TRUE(WaitsInPoll(program)) << program.Err();
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.EndsWithin(60s)) << "still waiting for input";
        ExpectHandledInterrupt(program);
        EXPECT_NE(program.Err().find("reading stopped by an interrupt before the decoding began"),
                  std::string::npos)
            << program.Err();
    }
}

TEST(ProgramInterrupt, ViewStoppedWhileWritingThePageExits130) {
    // The page goes to a FIFO that nobody reads yet: the program waits in the
    // middle of writing it, and a signal sent then still stops it.
    ScratchDir dir;
    const std::string fifo = dir / "page.html";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open, and the pipe one page small, before the program
    // opens the other end: a pipe of one page holds a small part of the page,
    // so the writing waits (shrunk later, a pipe the program has filled
    // beyond a page refuses to shrink).
    const int page = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(page, 0);
    ASSERT_GT(fcntl(page, F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(fcntl(page, F_SETFL, fcntl(page, F_GETFL) & ~O_NONBLOCK), 0);
    LiveProgram program({"view", "--duration", "2s", "-o", fifo}, {});
    const std::string proc = "/proc/" + std::to_string(program.Pid());
    for (std::string where; where.find("pipe_write") == std::string::npos;) {
        std::ifstream stat(proc + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        ASSERT_NE(state, "Z") << "the program ended before it wrote the page";
        std::ifstream file(proc + "/wchan");
        std::getline(file, where);
        std::this_thread::sleep_for(1ms);
    }
    program.Signal(SIGINT);
    std::string written;
    char piece[65536];
    for (ssize_t got; (got = read(page, piece, sizeof piece)) > 0;) written.append(piece, got);
    close(page);
    ExpectHandledInterrupt(program);
    EXPECT_EQ(program.Out(), "");
    EXPECT_NE(program.Err().find("interrupted: no page written"), std::string::npos)
        << program.Err();
}
