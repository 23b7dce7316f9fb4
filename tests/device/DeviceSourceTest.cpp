// A logic analyzer as the source of a run, through libsigrok's demo driver:
// its device sends test patterns, not a DCC signal, so these tests check the
// device path (listing, rate and channel, a set length, a run ended by a
// signal or by the device, the kept session) and not the decoding, which
// the stream tests check on a real capture replayed at its own pace.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"
#include "support/SanitizerShadow.h"

namespace {

// "capture:        0.250000 s, 500000 samples at 2 MHz, 125000 edges"
std::string CaptureLine(const std::string& out) {
    for (const std::string& line : Lines(out)) {
        if (line.rfind("capture:", 0) == 0) return line;
    }
    return "";
}

unsigned long long SamplesOf(const std::string& captureLine) {
    std::smatch match;
    if (!std::regex_search(captureLine, match, std::regex(R"((\d+) samples)"))) return 0;
    return std::stoull(match[1]);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(DeviceSource, ListsTheDemoDeviceWithItsChannelsAndRates) {
    const Outcome listed = RunProgram({"devices", "--driver", "demo"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "demo  Demo device")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "channels: D0 D1 D2 D3 D4 D5 D6 D7\n")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "rates:    1 Hz to 1 GHz")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "test patterns, not a DCC signal")) << listed.out;

    const Outcome fewer = RunProgram({"devices", "--driver", "demo:logic_channels=3"});
    EXPECT_TRUE(Contains(fewer.out, "channels: D0 D1 D2\n")) << fewer.out << fewer.err;
}

TEST(DeviceSource, NothingFoundSaysWhyAndWhichDriversWereTried) {
    // No analyzer is plugged into a test machine; the demo driver is left out.
    const Outcome all = RunProgram({"devices"});
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.out, "");
    EXPECT_TRUE(Contains(all.err, "no logic analyzer found: ")) << all.err;
    EXPECT_TRUE(Contains(all.err, "drivers tried (")) << all.err;
    const std::string tried = all.err.substr(all.err.find("drivers tried ("));
    EXPECT_TRUE(Contains(tried, " fx2lafw ")) << all.err;
    EXPECT_FALSE(Contains(tried, "demo")) << all.err;
    EXPECT_TRUE(Contains(all.err, "--driver demo")) << all.err;

    const Outcome one = RunProgram({"devices", "--driver", "fx2lafw"});
    EXPECT_EQ(one.status, 1);
    EXPECT_TRUE(Contains(one.err, "drivers tried (1):\n  fx2lafw")) << one.err;
}

TEST(DeviceSource, SetLengthAtAChosenRateKeepsASessionOtherToolsRead) {
    ScratchDir dir;
    const std::string kept = dir / "kept.sr";
    const Outcome run = RunProgram({"decode", "--device", "demo", "--channel", "D0", "--samplerate",
                                    "2M", "--duration", "250ms", "--quiet", "-o", kept});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string live = CaptureLine(run.out);
    EXPECT_EQ(SamplesOf(live), 500000u) << live;
    EXPECT_TRUE(Contains(live, "at 2 MHz")) << live;
    EXPECT_FALSE(Contains(live, " 0 edges")) << live;  // D0 carries the demo's pattern
    // A device samples at the rate it is set to: the note points at the probe.
    EXPECT_TRUE(Contains(run.out,
                         " edges but no DCC packet: the probe may be on another channel "
                         "(this device also has D1, D2, D3, D4, D5, D6, D7; --channel "
                         "picks one), the probe may not be on the track signal, or the "
                         "signal is not DCC\n"))
        << run.out;
    EXPECT_TRUE(Contains(run.err,
                         "device 'demo' is read once, so no channel is looked for as the "
                         "rails, a RailCom detector or an ACK sense: name them with "
                         "--rails P,N, --railcom or --ack"))
        << run.err;

    // The kept session is the capture the run decoded, edge for edge.
    const Outcome again = RunProgram({"decode", kept, "--quiet"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(CaptureLine(again.out), live);
    const std::string sigrok = ShellOutput("sigrok-cli -i '" + kept + "' --show 2>&1");
    EXPECT_TRUE(Contains(sigrok, "Samplerate: 2000000")) << sigrok;
    EXPECT_TRUE(Contains(sigrok, "Logic sample count: 500000")) << sigrok;
    EXPECT_TRUE(Contains(sigrok, "- D0: logic")) << sigrok;
}

std::string LineOf(const std::string& out, const std::string& start) {
    for (const std::string& line : Lines(out)) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return "";
}

TEST(DeviceSource, RolesNamedAreAcquiredKeptWithTheirNamesAndReadBack) {
    // The demo sends patterns, not DCC: what is checked is that every channel
    // named is acquired beside the track, read by its role without error
    // (the ACK sense counts the demo's pulses, the rails make the track),
    // and kept under its name, so the kept session read with the same roles
    // gives the same figures. The demo fills only as many of its channels as
    // are switched on, from D0 up: the roles take the first ones.
    ScratchDir dir;
    struct Case {
        std::vector<std::string> roles;
        std::vector<std::string> kept;  // the channels in the session
    };
    const std::vector<Case> cases{
        {{"--rails", "D0,D1", "--railcom", "D2", "--ack", "D3"}, {"D0", "D1", "D2", "D3"}},
        // Kept in the device's order, whatever the order named.
        {{"--channel", "D1", "--ack", "D2", "--railcom", "D0"}, {"D0", "D1", "D2"}},
    };
    for (const Case& each : cases) {
        const std::string kept = dir / "roles.sr";
        std::vector<std::string> args{"decode",     "--device", "demo",    "--samplerate", "2M",
                                      "--duration", "250ms",    "--quiet", "-o",           kept};
        args.insert(args.end(), each.roles.begin(), each.roles.end());
        const Outcome run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(Contains(run.err, "no channel is looked for")) << run.err;
        EXPECT_EQ(SamplesOf(CaptureLine(run.out)), 500000u) << run.out;
        const std::string acks = LineOf(run.out, "acks:");
        EXPECT_FALSE(Contains(acks, " 0 pulses")) << run.out;
        EXPECT_NE(LineOf(run.out, "railcom:"), "") << run.out;

        const std::string sigrok = ShellOutput("sigrok-cli -i '" + kept + "' --show 2>&1");
        EXPECT_TRUE(Contains(sigrok, "Channels: " + std::to_string(each.kept.size()))) << sigrok;
        for (const std::string& name : each.kept) {
            EXPECT_TRUE(Contains(sigrok, "- " + name + ": logic")) << sigrok;
        }
        EXPECT_TRUE(Contains(sigrok, "Logic sample count: 500000")) << sigrok;

        std::vector<std::string> back{"decode", kept, "--quiet"};
        back.insert(back.end(), each.roles.begin(), each.roles.end());
        const Outcome again = RunProgram(back);
        ASSERT_EQ(again.status, 0) << again.err;
        for (const char* line : {"capture:", "railcom:", "acks:"}) {
            EXPECT_EQ(LineOf(again.out, line), LineOf(run.out, line)) << line;
        }
    }
}

TEST(DeviceSource, AMeasuredRunDecodesTheEdgesTheDeviceSent) {
    // A run that measures the timing reads the edges through a tap set on
    // the capture after it is opened: samples the device sends meanwhile
    // must wait for it. The demo's D0 changes every 4th sample, and the run
    // sees each of those edges, as the kept session does. The race showed in
    // one run of three or so: a few runs catch it.
    ScratchDir dir;
    for (int i = 0; i < 4; ++i) {
        const std::string kept = dir / ("measured" + std::to_string(i) + ".sr");
        const Outcome run = RunProgram({"decode", "--device", "demo", "--channel", "D0",
                                        "--samplerate", "2M", "--duration", "250ms", "-o", kept});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string live = CaptureLine(run.out);
        EXPECT_TRUE(Contains(live, "500000 samples at 2 MHz, 125000 edges")) << live;
        EXPECT_EQ(CaptureLine(RunProgram({"decode", kept, "--quiet"}).out), live);
    }
}

TEST(DeviceSource, InterruptedRunKeepsEverythingCapturedUntilThen) {
    // The track alone, and with channels beside it (each ended with the run).
    for (const bool sides : {false, true}) {
        SCOPED_TRACE(sides ? "with --railcom and --ack" : "the track alone");
        ScratchDir dir;
        const std::string kept = dir / "kept.sr";
        std::vector<std::string> roles{"--channel", "D0"};
        if (sides) roles.insert(roles.end(), {"--railcom", "D1", "--ack", "D2"});
        std::vector<std::string> args{"decode",        "--device", "demo", "--quiet",
                                      "--no-progress", "-o",       kept};
        args.insert(args.end(), roles.begin(), roles.end());
        LiveProgram program(args, {});
        // The session file is made once the first samples came: the run is on.
        for (int i = 0; i < 1000 && !std::filesystem::exists(kept); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists(kept)) << program.Err();
        program.Signal(SIGINT);
        EXPECT_EQ(program.Finish(), 130) << program.Err();
        const std::string live = CaptureLine(program.Out());
        EXPECT_GT(SamplesOf(live), 0u) << program.Out();
        EXPECT_TRUE(Contains(program.Out(), "interrupted at")) << program.Out();

        std::vector<std::string> back{"decode", kept, "--quiet"};
        back.insert(back.end(), roles.begin(), roles.end());
        const Outcome again = RunProgram(back);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(CaptureLine(again.out), live);
        // The sides read on until the block the run stopped in: the kept
        // session may end a block before them, so only the track is equal.
        if (sides) EXPECT_NE(LineOf(again.out, "acks:"), "") << again.out;
    }
}

TEST(DeviceSource, ADeviceThatStopsByItselfIsToldWithTheTime) {
    // The demo device ends after three frames of samples, as an analyzer
    // pulled out mid-run stops sending.
    ScratchDir dir;
    const std::string kept = dir / "kept.sr";
    const Outcome run = RunProgram(
        {"decode", "--device", "demo:limit_frames=3", "--channel", "D0", "--quiet", "-o", kept});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("device 'demo' stopped sending at "
                                                      R"(\d+\.\d{6} s \(sample \d+\))")))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "the results above are only those decoded before it"));
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(railsnoop: device 'demo': broke off at )"
                                                      R"(\d\d:\d\d:\d\d\.\d{3}, at \d+\.\d{6} s )"
                                                      "of the capture; what came before it is "
                                                      "decoded\n")))
        << run.err;
    const std::string live = CaptureLine(run.out);
    EXPECT_GT(SamplesOf(live), 0u) << run.out;
    const Outcome again = RunProgram({"decode", kept, "--quiet"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(CaptureLine(again.out), live);
}

// libsigrok's open fails as for an analyzer another program holds: the run
// says so and what to do, keeps no session, and ends with status 2. Under the
// sanitizers their runtime must be the first library, so nothing is preloaded.
TEST(DeviceSource, ABusyDeviceIsToldWithWhatToDo) {
    if (SanitizerShadow) GTEST_SKIP() << "the sanitizers' runtime must come before a preload";
    ScratchDir dir;
    const std::string kept = dir / "kept.sr";
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + BUSY_DEVICE_PATH};
    const Outcome run = RunProgram(
        {"decode", "--device", "demo", "--channel", "D0", "--duration", "0.1s", "-o", kept},
        options);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(
        Contains(run.err, "railsnoop: device 'demo' (Demo device) cannot be opened (SR_ERR: "))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "close any other program using it")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(kept));
    const Outcome listed = RunProgram({"devices", "--driver", "demo"}, options);
    EXPECT_EQ(listed.status, 0) << "listing does not open the device: " << listed.err;
}

TEST(DeviceSource, MistakesAreNamedWithWhatToDo) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases{
        {{"decode", "--device", "nosuch"}, "libsigrok has no driver 'nosuch'"},
        {{"decode", "--device", "fx2lafw"}, "the driver 'fx2lafw' finds no device"},
        {{"decode", "--device", "demo:logic_channels=0"}, "has no logic channels"},
        {{"decode", "--device", "demo:oops"}, "'oops' is no option; give driver options as"},
        {{"decode", "--device", "demo:nokey=1"}, "libsigrok knows no option 'nokey'"},
        {{"decode", "--device", "demo", "--channel", "D9"}, "D9"},
        {{"decode", "-", "-o", "kept.sr"}, "keeping the samples is for a device's capture"},
        {{"decode", "--device", "demo", "--channel", "D0", "--railcom", "D0"},
         "--railcom names channel 0 'D0', the track's channel"},
        {{"decode", "--device", "demo", "--rails", "D0"}, "--rails takes two channels, P,N"},
        {{"devices", "--driver", "nosuch"}, "libsigrok has no driver 'nosuch'"},
    };
    for (const Case& each : cases) {
        const Outcome run = RunProgram(each.args);
        EXPECT_EQ(run.status, 2) << each.args.back() << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, each.says)) << each.args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "") << each.args.back();
    }
}
