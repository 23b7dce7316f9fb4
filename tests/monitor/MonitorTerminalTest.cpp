// The live screen in a real terminal (tmux): it is drawn in place on the
// alternate screen and never scrolls, its keys pause, clear and quit, and
// what it shows at the end of a capture is the layout decode ends with and
// the timing verdicts `timing` ends with. Every wait is for something the
// pane shows, never for a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/DccSignal.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace {

// A tmux server of the test's own, one window (100 x 45 unless said)
// running a command.
class Pane {
public:
    explicit Pane(const std::string& command, unsigned columns = 100)
        : tmux("tmux -L railsnoop-test-" + std::to_string(::getpid()) + " ") {
        ShellOutput(tmux + "kill-server 2>/dev/null");
        // The shell stays after the program, so the pane keeps what it left.
        ShellOutput(tmux + "new-session -d -x " + std::to_string(columns) + " -y 45 \"" +
                    command + "; echo EXIT=\\$?; sleep 600\"");
    }
    ~Pane() { ShellOutput(tmux + "kill-server 2>/dev/null"); }

    std::string Screen() const { return ShellOutput(tmux + "capture-pane -p"); }
    // The history too: every line the pane holds, lines the pane wrapped joined.
    std::string All() const { return ShellOutput(tmux + "capture-pane -p -J -S -"); }
    unsigned long Scrolled() const {
        return std::stoul("0" + ShellOutput(tmux + "display -p '#{history_size}'"));
    }
    bool Alternate() const { return ShellOutput(tmux + "display -p '#{alternate_on}'") == "1\n"; }
    void Keys(const std::string& keys) const { ShellOutput(tmux + "send-keys " + keys); }

    // Polls the pane until it shows text (a minute at most: a stuck program).
    bool Shows(const std::string& text) const {
        for (int i = 0; i < 6000; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::string tmux;
};

const std::string Capture = std::string(EXAMPLE_CAPTURES_DIR) + "/decoder_2_light.sr";

std::string Monitor(const std::string& arguments) {
    return std::string(RAILSNOOP_PROGRAM_PATH) + " monitor " + Capture + " " + arguments;
}

// The lines of the first "layout:" block, up to the empty line after it.
std::vector<std::string> LayoutBlock(const std::string& text) {
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : Lines(text)) {
        if (line == "layout:") in = true;
        if (in && line.empty()) break;
        if (in) block.push_back(line);
    }
    return block;
}

// N of "packets:        N, ..." on the screen.
unsigned long PacketsShown(const std::string& screen) {
    const std::size_t at = screen.find("packets:        ");
    return at == std::string::npos ? ~0ul : std::stoul(screen.substr(at + 16));
}

// The "meets ... timing: ..." lines, those the report wraps joined again,
// with the indent the screen gives them taken off.
std::vector<std::string> Verdicts(const std::string& text) {
    std::vector<std::string> verdicts;
    bool inVerdict = false;
    for (std::string line : Lines(text)) {
        if (line.rfind("  meets ", 0) == 0) line.erase(0, 2);
        if (line.rfind("meets ", 0) == 0) {
            verdicts.push_back(line);
            inVerdict = true;
        } else if (inVerdict && line.rfind("    ", 0) == 0) {
            verdicts.back() += " " + line.substr(4);
        } else {
            inVerdict = false;
        }
    }
    return verdicts;
}

std::string LineStarting(const std::string& text, const std::string& start) {
    for (const std::string& line : Lines(text)) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return "";
}

bool TmuxMissing() {
    return ShellOutput("command -v tmux").empty();
}

}  // namespace

TEST(MonitorTerminal, KeysPauseClearAndTheEndShowsDecodesLayout) {
    if (TmuxMissing()) GTEST_SKIP() << "no tmux (scripts/setup installs it)";
    Pane pane(Monitor("--speed 4x"));
    // Some addresses have been refreshed already.
    ASSERT_TRUE(pane.Shows("widest gap")) << pane.Screen();
    EXPECT_TRUE(pane.Alternate());
    EXPECT_NE(pane.Screen().find("playing at 4x"), std::string::npos) << pane.Screen();

    pane.Keys("p");
    ASSERT_TRUE(pane.Shows("PAUSED")) << pane.Screen();
    const unsigned long before = PacketsShown(pane.Screen());
    // Paused, the file is read no further: the counts cleared stay near
    // nought (a packet or two on its way when the key came may still land).
    pane.Keys("c");
    ASSERT_TRUE(pane.Shows("in the last second; 0 without meaning")) << pane.Screen();
    for (int redraw = 0; redraw < 3; ++redraw) {
        const unsigned long after = PacketsShown(pane.Screen());
        EXPECT_LE(after, 3u) << pane.Screen();
        EXPECT_LT(after, before) << pane.Screen();
    }
    EXPECT_EQ(pane.Scrolled(), 0u) << "the live screen never scrolls";
    // The timing so far is there while the run goes.
    EXPECT_NE(pane.Screen().find("timing:         as measured up to "), std::string::npos)
        << pane.Screen();
    EXPECT_NE(pane.Screen().find("\n  meets RCN-210 decoder timing: "), std::string::npos)
        << pane.Screen();
    pane.Keys("p");
    ASSERT_TRUE(pane.Shows("playing at 4x")) << pane.Screen();
    EXPECT_EQ(pane.Scrolled(), 0u);

    ASSERT_TRUE(pane.Shows("EXIT=0")) << pane.All();
    EXPECT_FALSE(pane.Alternate());
    const std::string shown = pane.All();
    // The last screen stays, then the summary: its layout is decode's.
    EXPECT_NE(shown.find("railsnoop monitor: " + Capture + "\nat 5.498 s of 5.499 s, playing at 4x"),
              std::string::npos)
        << shown;
    const Outcome decoded = RunProgram({"decode", Capture, "--quiet"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const std::vector<std::string> layout = LayoutBlock(decoded.out);
    ASSERT_EQ(layout.size(), 4u) << decoded.out;
    EXPECT_EQ(LayoutBlock(shown), layout) << shown;
    EXPECT_NE(shown.find("packets:        765\n"), std::string::npos) << shown;
}

TEST(MonitorTerminal, CtrlCAndQuitLeaveTheLastScreenAndTheSummary) {
    if (TmuxMissing()) GTEST_SKIP() << "no tmux (scripts/setup installs it)";
    struct Case {
        const char* keys;
        const char* exit;
    };
    for (const Case each : {Case{"C-c", "EXIT=130"}, Case{"q", "EXIT=0"}}) {
        Pane pane(Monitor(""));
        // A packet is on the screen: the run is under way.
        ASSERT_TRUE(pane.Shows(" packets, every ")) << pane.Screen();
        pane.Keys(each.keys);
        ASSERT_TRUE(pane.Shows(each.exit)) << each.keys << "\n" << pane.All();
        const std::string shown = pane.All();
        EXPECT_NE(shown.find("railsnoop monitor: " + Capture), std::string::npos) << shown;
        EXPECT_NE(shown.find("interrupted at "), std::string::npos) << shown;
        EXPECT_NE(shown.find("\nlayout:\n  loco "), std::string::npos) << shown;
    }
}

TEST(MonitorTerminal, APipeThatPausesIsShownQuietThenComingAgain) {
    if (TmuxMissing()) GTEST_SKIP() << "no tmux (scripts/setup installs it)";
    ScratchDir scratch;
    const std::string fifo = scratch / "samples";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string raw = ShellOutput("unzip -p '" + Capture + "' 'logic-1-*'");
    Pane pane(std::string(RAILSNOOP_PROGRAM_PATH) +
              " monitor - --samplerate 1M --channel 0 < " + fifo);
    // Opens once the monitor's shell has opened the other end.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    auto send = [writer](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t done = ::write(writer, bytes.data(), bytes.size());
            if (done <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(done));
        }
        return true;
    };
    ASSERT_TRUE(send(std::string_view(raw).substr(0, 250'000)));
    ASSERT_TRUE(pane.Shows("input:          nothing since ")) << pane.Screen();
    EXPECT_NE(pane.Screen().find(", at 0.250000 s of the capture; waiting for more"),
              std::string::npos)
        << pane.Screen();
    EXPECT_NE(pane.Screen().find("following the input"), std::string::npos) << pane.Screen();
    ASSERT_TRUE(send(std::string_view(raw).substr(250'000)));
    ::close(writer);
    ASSERT_TRUE(pane.Shows("EXIT=0")) << pane.All();
    const std::string shown = pane.All();
    EXPECT_EQ(LineStarting(shown, "input:").rfind("input:          came again at ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" without, at 0.250000 s of the capture\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("packets:        765\n"), std::string::npos) << shown;
}

TEST(MonitorTerminal, ADeviceThatStopsLeavesTheBreakOnTheLastScreen) {
    if (TmuxMissing()) GTEST_SKIP() << "no tmux (scripts/setup installs it)";
    // libsigrok's demo device ends after three frames, as one pulled out.
    Pane pane(std::string(RAILSNOOP_PROGRAM_PATH) +
              " monitor --device demo:limit_frames=3 --channel D0");
    ASSERT_TRUE(pane.Shows("EXIT=2")) << pane.All();
    const std::string shown = pane.All();
    EXPECT_NE(shown.find("railsnoop monitor: device 'demo'"), std::string::npos) << shown;
    EXPECT_EQ(LineStarting(shown, "input:").rfind("input:          broke off at ", 0), 0u) << shown;
    EXPECT_NE(shown.find("railsnoop: device 'demo' stopped sending at "), std::string::npos)
        << shown;
}

TEST(MonitorTerminal, RefusesAnOutputThatIsNoTerminal) {
    const Outcome run = RunProgram({"monitor", Capture});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("use 'railsnoop decode --packets'"), std::string::npos) << run.err;
    const Outcome speed = RunProgram({"monitor", "-", "--speed", "2x"});
    EXPECT_NE(speed.err.find("leave --speed out"), std::string::npos) << speed.err;
    // A FIFO is a pipe too: followed, not played at a pace.
    ScratchDir scratch;
    const std::string fifo = scratch / "samples.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Outcome paced = RunProgram({"monitor", fifo, "--speed", "2x"});
    EXPECT_NE(paced.err.find("a pipe (" + fifo + ") is shown as it comes: leave --speed out"),
              std::string::npos)
        << paced.err;
}

TEST(MonitorTerminal, TheTimingAndGlitchesAtTheEndAreThoseTimingReports) {
    if (TmuxMissing()) GTEST_SKIP() << "no tmux (scripts/setup installs it)";
    // A station whose one half-bits run to 62 µs (out of its own window, in
    // the decoder's), with a 1 µs pulse in a packet; and the real captures.
    ScratchDir scratch;
    DccSignal signal(1'000'000);
    signal.Half(200).Packet(17, {0x05, 0x90, 0x95}).Ones(17).Zero();
    signal.Halves({50, 1, 49, 100}).Zeros(5).Ones(2).Zero().Byte(0x90).Zero().Byte(0x93).One();
    signal.OneHalfUs(62).Packet(17, {0x05, 0x90, 0x95}).OneHalfUs(58);
    for (int i = 0; i < 20; ++i) signal.Packet(17, {0x03, 0x60, 0x63});
    signal.Half(200);
    const std::string raw = scratch / "skewed.bin";
    WriteFile(raw, RawSamples(*signal.ToCapture()));
    struct Case {
        std::vector<std::string> input;
        std::string glitches;  // the screen's line
    };
    const std::vector<Case> cases{
        {{raw, "--samplerate", "1M", "--channel", "0"},
         "glitches:       1 pulse under 20 µs, widest 1 µs; last at 0.009 s, 1 µs"},
        {{std::string(EXAMPLE_CAPTURES_DIR) + "/decoder_133.sr"},
         "glitches:       no pulse under 20 µs"},
        {{Capture}, "glitches:       no pulse under 20 µs"},
    };
    for (const Case& each : cases) {
        std::string arguments;
        for (const std::string& argument : each.input) arguments += " " + argument;
        std::vector<std::string> timingArguments{"timing"};
        timingArguments.insert(timingArguments.end(), each.input.begin(), each.input.end());
        const Outcome timed = RunProgram(timingArguments);
        ASSERT_EQ(timed.status, 0) << timed.err;
        const std::vector<std::string> verdicts = Verdicts(timed.out);
        ASSERT_EQ(verdicts.size(), 6u) << timed.out;

        Pane pane(std::string(RAILSNOOP_PROGRAM_PATH) + " monitor" + arguments + " --speed max");
        ASSERT_TRUE(pane.Shows("EXIT=0")) << arguments << "\n" << pane.All();
        const std::string shown = pane.All();
        EXPECT_EQ(Verdicts(shown), verdicts) << arguments << "\n" << shown;
        EXPECT_EQ(LineStarting(shown, "glitches:").rfind(each.glitches, 0), 0u)
            << arguments << "\n" << shown;
    }
}
