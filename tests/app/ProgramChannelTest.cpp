// The channel that carries DCC, found without --channel: an 8-channel
// capture with the signal on channel 5 and look-alikes on others; none;
// several; names in any case; raw input named as sigrok names it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramRun.h"

namespace {

// 200 ms of the simulated signal on bit `dccBit` (-1: none) of one-byte
// samples; on bit 2 a 1 kHz clock (zero-like widths only), on bit 3 a
// square wave of 58 us halves (one-like widths only), on bit 4 rare noise
// pulses, the rest idle; `secondDccBit` carries the signal too.
std::string EightChannels(int dccBit, int secondDccBit = -1) {
    static const std::string dcc = RawSamples(*SimulatedCapture(200'000, 1'000'000));
    std::string samples(dcc.size(), '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        unsigned byte = 0;
        const unsigned level = dcc[i] & 1;
        if (dccBit >= 0) byte |= level << dccBit;
        if (secondDccBit >= 0) byte |= level << secondDccBit;
        byte |= ((i / 500) % 2) << 2;
        byte |= ((i / 58) % 2) << 3;
        byte |= (i % 7919 < 3) << 4;
        samples[i] = static_cast<char>(byte);
    }
    return samples;
}

std::string EightProbeMetadata() {
    std::string text =
        "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=8\n"
        "samplerate=1 MHz\ntotal analog=0\n";
    for (int probe = 1; probe <= 8; ++probe) {
        text += "probe" + std::to_string(probe) + "=D" + std::to_string(probe - 1) + "\n";
    }
    return text + "unitsize=1\n";
}

class ChannelChoice : public ::testing::Test {
protected:
    std::string Session(const std::string& name, const std::string& samples) {
        const std::string path = dir / name;
        WriteZip(path, {{"metadata", EightProbeMetadata()}, {"logic-1-1", samples}});
        return path;
    }
    std::vector<FrameView> Reference() {
        WriteFile(dir / "one.raw", RawSamples(*SimulatedCapture(200'000, 1'000'000)));
        const Outcome run = RunProgram(
            {"decode", dir / "one.raw", "--samplerate", "1M", "--channel", "0", "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        return JsonFrames(run.out);
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(ChannelChoice, FindsTheOnlyChannelWithDccAndSaysWhy) {
    const std::vector<FrameView> reference = Reference();
    ASSERT_GT(reference.size(), 50u);
    const Outcome session = RunProgram({"decode", Session("eight.sr", EightChannels(5)), "--json"});
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_EQ(session.err, "railsnoop: channel 5 'D5' chosen: the only one with a DCC signal\n");
    EXPECT_EQ(JsonFrames(session.out), reference);

    // The same samples as raw input: channels named by their bit, as sigrok does.
    WriteFile(dir / "eight.raw", EightChannels(5));
    const Outcome raw = RunProgram({"decode", dir / "eight.raw", "--samplerate", "1M", "--json"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.err, "railsnoop: channel 5 '5' chosen: the only one with a DCC signal\n");
    EXPECT_EQ(JsonFrames(raw.out), reference);
}

TEST_F(ChannelChoice, NoneWithDccListsTheChannelsAndTheirEdges) {
    const std::string path = Session("none.sr", EightChannels(-1));
    const Outcome run = RunProgram({"decode", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    const std::string& line = lines[0];
    EXPECT_NE(line.find(path + ": no channel carries a DCC signal"), std::string::npos) << line;
    EXPECT_NE(line.find("0 'D0' 0 edges in 0.2 s"), std::string::npos) << line;
    EXPECT_NE(line.find("2 'D2' 399 edges in 0.2 s"), std::string::npos) << line;
    EXPECT_NE(line.find("give --channel"), std::string::npos) << line;
    // Told which one, it decodes it anyway.
    EXPECT_EQ(RunProgram({"decode", path, "--channel", "D3", "--quiet"}).status, 0);
}

TEST_F(ChannelChoice, SeveralWithDccTakesTheFirstAndNamesTheOthers) {
    const Outcome run = RunProgram({"decode", Session("two.sr", EightChannels(6, 1)), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "railsnoop: channel 1 'D1' chosen: the first of 2 with a DCC signal (1 'D1', 6 "
              "'D6'); give --channel for another\n");
}

TEST_F(ChannelChoice, NamesMatchInAnyCase) {
    const std::vector<FrameView> reference = Reference();
    const std::string path = Session("eight.sr", EightChannels(5));
    for (const char* name : {"D5", "d5", "5"}) {
        SCOPED_TRACE(name);
        const Outcome run = RunProgram({"decode", path, "--channel", name, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "a channel asked for is not searched for";
        EXPECT_EQ(JsonFrames(run.out), reference);
    }
}

TEST_F(ChannelChoice, StandardInputIsReadOnceSoChannelZeroWithANote) {
    const Outcome run = RunProgram({"decode", "-", "--samplerate", "1M", "--quiet"},
                                   RawSamples(*SimulatedCapture(200'000, 1'000'000)));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("channel 0 '0' used: standard input is read once"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("packets:        25\n"), std::string::npos) << run.out;
}

namespace {

// A VCD of `quiet` variables that never change and, last, one named 'dcc'
// that carries the simulated signal from `startUs` on (none when
// withDcc is false: it stays quiet too).
std::string ManyVariablesVcd(unsigned quiet, U64 startUs, bool withDcc) {
    std::string text = "$timescale 1us $end\n$scope module top $end\n";
    for (unsigned i = 0; i < quiet; ++i) {
        text += "$var wire 1 q" + std::to_string(i) + " quiet" + std::to_string(i) + " $end\n";
    }
    text += "$var wire 1 ! dcc $end\n$upscope $end\n$enddefinitions $end\n#0\n";
    for (unsigned i = 0; i < quiet; ++i) text += "0q" + std::to_string(i) + "\n";
    const std::shared_ptr<hostside::Capture> signal = SimulatedCapture(200'000, 1'000'000);
    bool level = signal->InitialLevel() == BitHigh;
    text += std::string(level ? "1" : "0") + "!\n";
    if (withDcc) {
        for (U64 i = 0; i < signal->EdgeCount(); ++i) {
            level = !level;
            text += "#" + std::to_string(startUs + signal->Edge(i)) + "\n" + (level ? "1" : "0") +
                    "!\n";
        }
    }
    return text + "#" + std::to_string(startUs + 200'000) + "\n";
}

}  // namespace

TEST_F(ChannelChoice, LooksPastAQuietStartInOnePassOverManyChannels) {
    // A thousand quiet variables, and DCC on the last only after 6 s.
    const std::string path = dir / "late.vcd";
    WriteFile(path, ManyVariablesVcd(1000, 6'000'000, true));
    const Outcome chosen = RunProgram({"decode", path, "--quiet"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err, "railsnoop: channel 1000 'dcc' chosen: the only one with a DCC signal\n");
    const Outcome named = RunProgram({"decode", path, "--quiet", "--channel", "dcc"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(chosen.out, named.out);
    EXPECT_NE(named.out.find("packets:        25\n"), std::string::npos) << named.out;
}

TEST_F(ChannelChoice, NoDccInWhatWasLookedAtIsSaidInAShortMessage) {
    // Every variable quiet but one that toggles like no DCC signal: no
    // channel is decoded, and the message lists a few channels, not all.
    std::string text = ManyVariablesVcd(300, 0, false);
    text.erase(text.rfind('#'));  // the closing time stamp, put back below
    for (U64 t = 1; t < 20'000; ++t)
        text += "#" + std::to_string(t * 10) + "\n" + (t % 2 ? "1" : "0") + "!\n";
    text += "#200000\n";
    const std::string path = dir / "none.vcd";
    WriteFile(path, text);
    const Outcome run = RunProgram({"decode", path, "--quiet"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no channel carries a DCC signal"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0 'quiet0' 0 edges in 0.2 s"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" and 293 more; give --channel"), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 600u) << run.err;
}

TEST_F(ChannelChoice, EveryChannelQuietThroughTheSearchIsSaidNotDecodedSilently) {
    // DCC only after 61 s: the search sees no edge on any channel, so no
    // channel is chosen, and --channel still decodes it.
    const std::string path = dir / "later.vcd";
    WriteFile(path, ManyVariablesVcd(3, 61'000'000, true));
    const Outcome run = RunProgram({"decode", path, "--quiet"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no channel changes level in the first 60 s"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("3 'dcc' 0 edges in"), std::string::npos) << run.err;
    const Outcome named = RunProgram({"decode", path, "--quiet", "--channel", "dcc"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("packets:        25\n"), std::string::npos) << named.out;
}

TEST_F(ChannelChoice, AFifoIsReadOnce) {
    // A FIFO cannot be opened again for a look at its channels: it is read
    // once, as standard input is (raw), and a VCD through one decodes whole.
    const std::shared_ptr<hostside::Capture> signal = SimulatedCapture(200'000, 1'000'000);
    struct Case {
        std::string bytes;
        std::vector<std::string> options;
        std::string note;
    };
    const std::vector<Case> cases{
        {RawSamples(*signal, 2, 0),
         {"--format", "raw", "--unitsize", "2", "--samplerate", "1M"},
         "channel 0 '0' used"},
        {ManyVariablesVcd(3, 0, true), {"--format", "vcd", "--channel", "dcc"}, ""},
        {ManyVariablesVcd(3, 0, true), {"--format", "vcd"}, "channel 0 'quiet0' used"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.options[1] + " " + test.note);
        const std::string fifo = dir / "in.fifo";
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { WriteFile(fifo, test.bytes); });
        std::vector<std::string> args{"decode", fifo, "--quiet"};
        args.insert(args.end(), test.options.begin(), test.options.end());
        const Outcome run = RunProgram(args);
        writer.join();
        EXPECT_NE(run.err.find(test.note), std::string::npos) << run.err;
        if (test.note.empty() || test.options[1] == "raw") {
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("packets:        25\n"), std::string::npos) << run.out;
        }
    }
}
