// The live screen in a real terminal (tmux): it is drawn in place on the
// alternate screen and never scrolls, its keys pause, clear and quit, and
// what it shows at the end of a real capture is the layout decode ends with.
// Every wait is for something the pane shows, never for a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramRun.h"

namespace {

// A tmux server of the test's own, one window of 100 x 45 running a command.
class Pane {
public:
    explicit Pane(const std::string& command)
        : tmux("tmux -L railsnoop-test-" + std::to_string(::getpid()) + " ") {
        ShellOutput(tmux + "kill-server 2>/dev/null");
        // The shell stays after the program, so the pane keeps what it left.
        ShellOutput(tmux + "new-session -d -x 100 -y 45 \"" + command +
                    "; echo EXIT=\\$?; sleep 600\"");
    }
    ~Pane() { ShellOutput(tmux + "kill-server 2>/dev/null"); }

    std::string Screen() const { return ShellOutput(tmux + "capture-pane -p"); }
    // The history too: every line the pane holds.
    std::string All() const { return ShellOutput(tmux + "capture-pane -p -S -"); }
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

TEST(MonitorTerminal, RefusesAnOutputThatIsNoTerminal) {
    const Outcome run = RunProgram({"monitor", Capture});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("use 'railsnoop decode --packets'"), std::string::npos) << run.err;
    const Outcome speed = RunProgram({"monitor", "-", "--speed", "2x"});
    EXPECT_NE(speed.err.find("leave --speed out"), std::string::npos) << speed.err;
}
