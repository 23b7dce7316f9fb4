// How packets ended, counted once: a packet is read in full, broken off by the
// signal, or cut off by the end of the capture, and decode (its lines, its
// JSON, its summary), timing (text and JSON) and the view page say the same
// of the same packets, with either reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/DccSignal.h"
#include "support/ProgramRun.h"
#include "writers/SrWriter.h"

namespace {

// Traffic with noise: a pulse inside a byte, a pause inside a byte, a half
// between the windows; then a packet the end of the capture cuts off.
DccSignal NoisyTraffic() {
    DccSignal signal;
    for (int round = 0; round < 3; ++round) {
        signal.Packet(16, {0x03, 0x3F, 0x9D, 0xA1});
        signal.Ones(16).Zero().Byte(0x03).Zero().Halves({20, 30, 8}).Ones(8);  // a pulse
        signal.Packet(16, {0xFF, 0x00, 0xFF});
        signal.Ones(16).Zero().Byte(0x03).Zero().Halves({3000, 100}).Ones(8);  // a pause
        signal.Packet(16, {0x03, 0x90, 0x93});
    }
    signal.Ones(16).Zero().Byte(0x03).Zero().Ones(3);  // cut off by the end
    return signal;
}

struct Endings {
    unsigned long long whole = 0, broken = 0, cutOff = 0;
};

// From decode --json's packet lines, one by one.
Endings CountedFromPackets(const std::string& json) {
    Endings counted;
    for (const std::string& line : Lines(json)) {
        if (line.rfind("{\"packet\":", 0) != 0) continue;
        if (line.find("\"cutOff\":true") != std::string::npos) {
            ++counted.cutOff;
        } else if (line.find("\"broken\":true") != std::string::npos) {
            ++counted.broken;
        } else {
            ++counted.whole;
        }
    }
    return counted;
}

std::size_t LinesWith(const std::string& text, const std::string& part) {
    const std::vector<std::string> lines = Lines(text);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class PacketCounts : public ::testing::TestWithParam<U32> {};

TEST_P(PacketCounts, EveryCommandCountsTheSamePacketsTheSameWay) {
    const U32 rate = GetParam();
    ScratchDir scratch;
    const std::string capture = (scratch / "noisy.sr").string();
    const DccSignal signal = NoisyTraffic();
    const std::vector<U64> edges = signal.Sampled(rate, Sampling::Late, 3);
    capture::SrWriter writer(capture, rate, BitHigh, "DCC");
    writer.AddEdges(edges.data(), edges.size());
    writer.Finish(edges.back() + rate / 20'000);  // a one half-bit after the last edge
    const std::vector<std::string> input = {capture, "--no-progress"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), input.begin(), input.end());
        const Outcome outcome = RunProgram(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    };

    const std::string json = run({"decode", "--json"});
    const Endings listed = CountedFromPackets(json);
    EXPECT_GE(listed.broken, 3u) << json;
    EXPECT_EQ(listed.cutOff, 1u) << json;
    EXPECT_GE(listed.whole, 9u);
    const std::string summary = Lines(json).back();
    EXPECT_EQ(Field(summary, "broken"), listed.broken) << summary;
    EXPECT_EQ(Field(summary, "cutOff"), listed.cutOff) << summary;

    const std::string packets = run({"decode", "--packets"});
    EXPECT_EQ(LinesWith(packets, "broken after "), listed.broken) << packets;
    EXPECT_EQ(LinesWith(packets, "cut off by the end of the capture after "), listed.cutOff);
    EXPECT_NE(packets.find("incomplete:     " + std::to_string(listed.broken) +
                           " broken off, 1 cut off by the end of the capture\n"),
              std::string::npos)
        << packets;

    const std::string timing = run({"timing", "--json"});
    EXPECT_EQ(Field(timing, "whole"), listed.whole) << timing;
    EXPECT_EQ(Field(timing, "broken"), listed.broken) << timing;
    EXPECT_EQ(Field(timing, "cutOff"), listed.cutOff) << timing;
    const std::string text = run({"timing"});
    const std::string said = std::to_string(listed.broken) + " broken off, 1 cut off by the end " +
                             "of the capture";
    EXPECT_NE(text.find(said), std::string::npos) << text;

    const std::string page = (scratch / "noisy.html").string();
    const Outcome view = RunProgram({"view", capture, "-o", page, "--no-progress"});
    ASSERT_EQ(view.status, 0) << view.err;
    const std::string total = std::to_string(listed.whole + listed.broken + listed.cutOff);
    EXPECT_NE(view.out.find(" " + total + " packets"), std::string::npos) << view.out;
}

INSTANTIATE_TEST_SUITE_P(Readers, PacketCounts, ::testing::Values(1'000'000u, 50'000u),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
