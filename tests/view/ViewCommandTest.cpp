// `railsnoop view` as a user runs it: where the page goes, the window cut out
// with --from/--to, and a clear error for every mistake, with no page left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/DccSignal.h"
#include "support/LiveProgram.h"
#include "support/ProgramRun.h"
#include "support/SanitizerShadow.h"

namespace fs = std::filesystem;

namespace {

// A header number of the page: "key":N.
unsigned long long HeaderNumber(const std::string& page, const std::string& key) {
    // Takes the first place where the quoted key stands directly before a colon and reads the
    // digits after it. The 3 added to the key's length skips two quotes and the colon, so
    // "frames":12 is read from offset 9.
    const auto at = page.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    // std::stoull stops at the first character that is not a digit, so the rest of the page can be
    // passed in whole. A missing key has already failed the test above and yields 0 here, which
    // keeps substr from running on npos.
    return at == std::string::npos ? 0 : std::stoull(page.substr(at + key.size() + 3));
}

// Counts direct entries only, without going into subfolders. The tests use the number to notice
// leftovers whose names they could not predict.
std::ptrdiff_t FileCount(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// Gives each test its own folder with one freshly simulated capture in it, 100 ms long. The file
// counts in the tests rest on this: one entry before a page is written, two after.
class ViewCommand : public ::testing::Test {
protected:
    void SetUp() override {
        capture = scratch / "dcc.sr";
        const Outcome made =
            RunProgram({"simulate", "-o", capture.string(), "--duration", "100ms"});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // capture that was not made.
        ASSERT_EQ(made.status, 0) << made.err;
    }
    ScratchDir scratch;
    fs::path capture;
};

TEST_F(ViewCommand, WritesThePageNextToTheCaptureByDefault) {
    const Outcome run = RunProgram({"view", capture.string(), "--no-progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path page = scratch / "dcc.html";
    ASSERT_TRUE(fs::exists(page));
    // The two entries are the capture and the page.
    EXPECT_EQ(FileCount(scratch / ""), 2) << "a temporary file was left beside the page";
    EXPECT_NE(run.out.find("wrote " + page.string()), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");

    const Outcome decoded = RunProgram({"decode", capture.string(), "--json"});
    const std::string html = ReadFile(page);
    // The page is checked against what decode reports for the same capture, so the test needs no
    // fixed frame count.
    EXPECT_EQ(HeaderNumber(html, "frames"), JsonFrames(decoded.out).size());
    EXPECT_EQ(HeaderNumber(html, "markers"), JsonMarkers(decoded.out).size());
    // The 100 ms capture ends at 100000, which is one sample per microsecond; the window limits in
    // the other tests use the same scale.
    EXPECT_EQ(HeaderNumber(html, "end"), 100000u);
}

TEST_F(ViewCommand, FromAndToCutAWindowKeepingWhatOverlapsIt) {
    const fs::path page = scratch / "window.html";
    const Outcome run = RunProgram({"view", capture.string(), "--from", "20ms", "--to", "60ms",
                                    "-o", page.string(), "--no-progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFile(page);
    EXPECT_EQ(HeaderNumber(html, "first"), 20000u);
    EXPECT_EQ(HeaderNumber(html, "end"), 60000u);
    std::size_t overlapping = 0;
    const std::vector<FrameView> frames =
        JsonFrames(RunProgram({"decode", capture.string(), "--json"}).out);
    // Adds 1 for a frame that shares at least one sample with the window. A frame ending exactly
    // at 20000 or starting exactly at 60000 stays out, while one running from 19000 to 20001
    // counts.
    for (const FrameView& frame : frames) overlapping += frame.end > 20000 && frame.start < 60000;
    EXPECT_EQ(HeaderNumber(html, "frames"), overlapping);
    // Without this, a page that ignored the window could pass if all frames happened to overlap
    // it.
    EXPECT_LT(overlapping, frames.size());
}

// The window's edges and its level at the start, against the edges of the
// same signal written out as a VCD (a change a timestamp).
TEST_F(ViewCommand, AWindowHoldsTheEdgesInsideItAndTheLevelAtItsStart) {
    const fs::path vcd = scratch / "dcc.vcd";
    ASSERT_EQ(RunProgram({"simulate", "-o", vcd.string(), "--duration", "100ms"}).status, 0);
    std::vector<std::pair<unsigned long long, int>> changes;  // time, level from then on
    std::istringstream lines(ReadFile(vcd));
    unsigned long long time = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 1 && line[0] == '#') time = std::stoull(line.substr(1));
        if (line.size() == 2 && (line[0] == '0' || line[0] == '1') && line[1] == '!') {
            changes.emplace_back(time, line[0] - '0');
        }
    }
    ASSERT_GT(changes.size(), 1000u);
    // One window opens on an edge's own sample: that edge is before it, not in it.
    unsigned long long onEdge = 0;
    for (const auto& change : changes) {
        if (change.first >= 20000) {
            onEdge = change.first;
            break;
        }
    }
    const struct {
        std::string from;
        std::string to;
        unsigned long long first, end;
    } windows[] = {{"20ms", "60ms", 20000, 60000},
                   {std::to_string(onEdge) + "us", "60ms", onEdge, 60000},
                   {"0", "1s", 0, 100000}};
    for (const auto& w : windows) {
        const fs::path page = scratch / "window.html";
        const Outcome run = RunProgram({"view", vcd.string(), "--from", w.from, "--to", w.to, "-o",
                                        page.string(), "--no-progress"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(page);
        std::size_t inside = 0;
        int level = changes.front().second;
        for (const auto& [at, to] : changes) {
            if (at <= w.first) level = to;
            inside += at > w.first && at < w.end;
        }
        EXPECT_EQ(HeaderNumber(html, "edges"), inside) << w.from;
        EXPECT_EQ(HeaderNumber(html, "level"), static_cast<unsigned>(level)) << w.from;
    }
}

TEST_F(ViewCommand, APageWithNoPacketSaysWhyAsDecodeDoes) {
    const fs::path page = scratch / "wrong-rate.html";
    const Outcome run = RunProgram(
        {"view", capture.string(), "--samplerate", "3M", "-o", page.string(), "--no-progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(page));
    const Outcome decoded =
        RunProgram({"decode", capture.string(), "--samplerate", "3M", "--no-progress"});
    const auto noted = decoded.out.find("no DCC packet");
    ASSERT_NE(noted, std::string::npos) << decoded.out;
    const std::string why = decoded.out.substr(noted, decoded.out.find('\n', noted) - noted);
    EXPECT_NE(run.err.find("railsnoop: note: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
}

TEST_F(ViewCommand, MistakesEndInOneLineAndStatus2WithNoPage) {
    const fs::path page = scratch / "out.html";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-o", "/nonexistent-folder/x.html"}, "cannot write the page there"},
        {{"--from", "5s", "-o", page.string()}, "is past the capture's end"},
        {{"--from", "50ms", "--to", "20ms", "-o", page.string()}, "--to must come after --from"},
        {{"--from", "soon", "-o", page.string()}, "duration 'soon' is not a number"},
    };
    // The arguments of each case follow the shared ones. Every case must leave the folder with the
    // capture alone, which also catches a half-written file under another name.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"view", capture.string(), "--no-progress"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = RunProgram(args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_FALSE(fs::exists(page)) << c.says;
        EXPECT_EQ(FileCount(scratch / ""), 1) << "a temporary file was left: " << c.says;
    }
    // A capture read from standard input has no file name from which a default page name could be
    // formed, so the command must ask for -o.
    const Outcome piped = RunProgram({"view", "-", "--samplerate", "1M"}, "\x01\x00");
    EXPECT_EQ(piped.status, 2);
    EXPECT_NE(piped.err.find("give one with -o FILE.html"), std::string::npos) << piped.err;
}

// The count in the title of one of the page's histograms: "one half-bits: 2,791 in all".
unsigned long long HistogramTotal(const std::string& page, const std::string& panel) {
    const auto at = page.find(">" + panel + ": ");
    EXPECT_NE(at, std::string::npos) << panel;
    if (at == std::string::npos) return 0;
    std::string digits;
    for (std::size_t i = at + panel.size() + 3; i < page.size() && page[i] != ' '; ++i) {
        if (page[i] != ',') digits += page[i];
    }
    return std::stoull(digits);
}

// Ones of 58 µs in the first half of the capture and of 55 µs in the second:
// a window shows the histograms of its own half-bits, not the whole capture's.
TEST(ViewWindow, HistogramsAreOfTheWindowAlone) {
    ScratchDir scratch;
    DccSignal signal(1'000'000);
    for (int i = 0; i < 40; ++i) signal.Packet(14, {0xFF, 0x00, 0xFF});
    const U64 half = signal.Here();
    signal.OneHalfUs(55);
    for (int i = 0; i < 40; ++i) signal.Packet(14, {0xFF, 0x00, 0xFF});
    const fs::path raw = scratch / "two.bin";
    WriteFile(raw, RawSamples(*signal.ToCapture()));
    const auto page = [&](std::vector<std::string> window) {
        const fs::path html = scratch / "page.html";
        std::vector<std::string> args = {"view", raw.string(),  "--samplerate", "1M",
                                         "-o",   html.string(), "--no-progress"};
        args.insert(args.end(), window.begin(), window.end());
        const Outcome run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadFile(html);
    };
    const std::string at = std::to_string(half) + "us";
    const unsigned long long whole = HistogramTotal(page({}), "one half-bits");
    const unsigned long long first = HistogramTotal(page({"--to", at}), "one half-bits");
    const unsigned long long second = HistogramTotal(page({"--from", at}), "one half-bits");
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, 0u);
    EXPECT_LT(first, whole);
    EXPECT_LT(second, whole);
    EXPECT_LE(first + second, whole);
    EXPECT_GE(first + second + 2 * 31 * 2, whole) << "more than a packet a window lost";
}

// Ctrl-C in the middle of a view: no page, not even a part of one, and the
// status of an interrupted run; the same for a stream still open.
TEST(ViewInterrupt, CtrlCLeavesNoPage) {
    ScratchDir dir;
    fs::create_directories(dir / "out");
    const fs::path page = dir / "out" / "page.html";
    // The progress bar on a terminal shows the run under way.
    LiveProgram program({"view", "--duration", "24h", "-o", page.string()},
                        {LiveProgram::Stream::Pipe, LiveProgram::Stream::Terminal});
    ASSERT_TRUE(program.ReadUntil("decoding [")) << program.Terminal();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish(), 130) << program.Terminal();
    EXPECT_EQ(program.EndedBySignal(), 0);
    EXPECT_NE(program.Terminal().find("railsnoop: interrupted: no page written"), std::string::npos)
        << program.Terminal();
    EXPECT_EQ(FileCount(dir / "out"), 0) << "a page or a part of one was left";

    LiveProgram stream({"view", "-", "--samplerate", "1M", "-o", page.string()}, {});
    stream.Write(RawSamples(*ShortSignal().ToCapture()).substr(0, 6300));
    ASSERT_TRUE(stream.ReadUntil("standard input is read once")) << stream.Err();
    stream.Signal(SIGINT);
    EXPECT_EQ(stream.Finish(), 130) << stream.Err();
    EXPECT_EQ(stream.EndedBySignal(), 0);
    EXPECT_NE(stream.Err().find("railsnoop: interrupted"), std::string::npos) << stream.Err();
    EXPECT_EQ(FileCount(dir / "out"), 0);
}

}  // namespace

// A 64 KB session of 64 Mi samples that toggle every sample cost 850 MB for
// its first 16 Mi before the page was bounded; now the page holds what it can
// show (its edges and glitches summarised per column), whole or in a window,
// and the run fits in 1 GB of address space.
TEST(ViewMemory, ASessionTogglingEverySampleIsSummarisedInBoundedMemory) {
    if (SanitizerShadow) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
    ScratchDir dir;
    const fs::path session = dir / "toggling.sr";
    std::string chunk(4u << 20, '\0');
    for (std::size_t i = 1; i < chunk.size(); i += 2) chunk[i] = 1;
    std::vector<std::pair<std::string, std::string>> entries = {{"metadata", Metadata("1 MHz")}};
    for (int i = 1; i <= 16; ++i) entries.emplace_back("logic-1-" + std::to_string(i), chunk);
    WriteZip(session, entries);
    entries.clear();
    for (const std::vector<std::string>& window : {std::vector<std::string>{},
                                                  std::vector<std::string>{"--to", "4s"},
                                                  std::vector<std::string>{"--from", "20s"}}) {
        const fs::path page = dir / "page.html";
        std::vector<std::string> args = {"view", session.string(), "-o", page.string()};
        args.insert(args.end(), window.begin(), window.end());
        RunOptions options;
        // The limit bounds the program's own memory, not the address space
        // malloc reserves for each thread that contends (64 MiB an arena, as
        // many arenas as the machine's cores allow): two arenas keep the
        // figure the same on any machine. The unbounded view took 3.2 GB here.
        options.environment = {"MALLOC_ARENA_MAX=2"};
        options.childSetup = [] {
            const rlimit limit{1u << 30, 1u << 30};
            setrlimit(RLIMIT_AS, &limit);
        };
        const Outcome run = RunProgram(args, options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(page);
        EXPECT_NE(html.find("\"dense\":"), std::string::npos) << "its edges summarised";
        EXPECT_NE(html.find("\"glitchBlocks\":"), std::string::npos) << "its glitches counted";
        EXPECT_LT(html.size(), 4u << 20) << "a page as big as what it shows";
        fs::remove(page);
    }
}

// Through standard input the window's length is not known before its edges
// come: the columns of the dense stretches widen as it grows, and the page is
// as bounded, its level right after the last stretch.
TEST(ViewMemory, StandardInputOfUnknownLengthIsSummarisedAsItComes) {
    ScratchDir dir;
    const fs::path page = dir / "page.html";
    std::string samples(6u << 20, '\0');
    for (std::size_t i = 1; i < samples.size(); i += 2) samples[i] = 1;
    samples.append(1000, '\1');  // then high: the level after the stretches
    const Outcome run =
        RunProgram({"view", "-", "--samplerate", "1M", "-o", page.string()}, samples);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("\"end\":" + std::to_string(samples.size())), std::string::npos);
    EXPECT_NE(html.find("\"dense\":"), std::string::npos) << "its edges summarised";
    EXPECT_NE(html.find("\"glitchBlocks\":"), std::string::npos) << "its glitches counted";
    EXPECT_LT(html.size(), 1u << 20);
    // Every edge and glitch told: decode and timing count them the same.
    const Outcome timing = RunProgram({"timing", "-", "--samplerate", "1M", "--json"}, samples);
    ASSERT_EQ(timing.status, 0) << timing.err;
    const std::string glitches = "\"glitches\":{\"count\":";
    const std::size_t at = timing.out.find(glitches);
    ASSERT_NE(at, std::string::npos) << timing.out.substr(0, 400);
    const std::string count = timing.out.substr(at + glitches.size(),
                                                timing.out.find_first_of(",}", at + glitches.size()) -
                                                    at - glitches.size());
    EXPECT_NE(run.out.find(count + " glitches"), std::string::npos) << run.out << " / " << count;
}

// A window's frames, markers and packets are what its page shows and they are
// kept: an hour of a busy track (about 200 MB) in 128 MB of address space
// does not fit, and that is said as such, with no page and not as damage.
TEST(ViewMemory, RunningOutOfMemoryIsSaidAsSuchNotAsDamage) {
    if (SanitizerShadow) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
    ScratchDir dir;
    const fs::path page = dir / "page.html";
    const Outcome run =
        RunProgram({"view", "--duration", "60min", "-o", page.string()}, "", [] {
            const rlimit limit{128u << 20, 128u << 20};
            setrlimit(RLIMIT_AS, &limit);
        });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("railsnoop: out of memory: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--from and --to"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(page));
    EXPECT_EQ(FileCount(dir.Path()), 0) << "a part of the page was left";
}
