// The real 1 MHz captures kept to every 10th, 16th, 20th, 40th, 41st or 50th
// sample, written as a session at 100, 62.5, 50, 25, 24.39 or 20 kHz and read
// back: the coarse reader finds the same packets that the reference list of
// each capture holds at 1 MHz; from 50 kHz on also with each edge a sample
// late or early at random.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "writers/SrWriter.h"
#include "coarse/CoarseReader.h"
#include "support/ReferencePackets.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

struct Edges {
    bool initialHigh = false;
    U64 samples = 0;
    std::vector<U64> at;
};

Edges ReadSession(const std::string& path, U32 rate) {
    auto reader = capture::OpenCaptureReader(path, "sr", 1);
    auto capture = reader->Open(0, rate);
    reader->Stream();
    Edges edges;
    edges.initialHigh = capture->InitialLevel() == BitHigh;
    edges.samples = capture->TotalSamples();
    for (U64 i = 0; i < capture->EdgeCount(); ++i) edges.at.push_back(capture->Edge(i));
    return edges;
}

// Sample k of the thinned capture is sample k * every of the original: the
// level changes before it when an odd number of edges lie since the last one.
// With random, each edge lands on the kept sample before it or after it.
void WriteThinned(const Edges& original, unsigned every, const std::string& path,
                  std::mt19937* random) {
    capture::SrWriter writer(path, 1'000'000 / every, original.initialHigh ? BitHigh : BitLow,
                             "data");
    const U64 samples = (original.samples + every - 1) / every;
    std::vector<U64> thinned;
    for (U64 edge : original.at) {
        const bool early = random != nullptr && (*random)() % 2 == 0;
        const U64 at = (edge + (early ? 0 : every - 1)) / every;
        if (at >= samples) break;  // after the last sample kept
        if (!thinned.empty() && thinned.back() == at) {
            thinned.pop_back();  // a pulse between two samples is not seen
        } else {
            thinned.push_back(at);
        }
    }
    writer.AddEdges(thinned.data(), thinned.size());
    writer.Finish(samples);
}

struct Collected : coarse::PacketListener {
    void Take(const packets::Packet& packet) override { packets.push_back(packet); }
    std::vector<packets::Packet> packets;
};

class ThinnedCaptures : public ::testing::TestWithParam<std::tuple<std::string, unsigned>> {};

INSTANTIATE_TEST_SUITE_P(Captures, ThinnedCaptures,
                         ::testing::Combine(::testing::Values("decoder_2_light", "decoder_133"),
                                            ::testing::Values(10u, 16u, 20u, 40u, 41u, 50u)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" +
                                    std::to_string(1000 / std::get<1>(info.param)) + "kHz";
                         });

void ExpectSamePackets(const std::string& name, unsigned every, std::mt19937* random) {
    const fs::path folder = EXAMPLE_CAPTURES_DIR;
    const std::vector<ReferencePacket> expected = ReferencePacketsOf(name);

    const U32 rate = 1'000'000 / every;
    const ScratchDir dir;
    const std::string thinned = (dir / (name + "-" + std::to_string(rate) + ".sr")).string();
    WriteThinned(ReadSession((folder / (name + ".sr")).string(), 1'000'000), every, thinned,
                 random);
    const Edges edges = ReadSession(thinned, rate);

    Collected out;
    coarse::CoarseReader reader(rate, edges.initialHigh, out);
    reader.Edges(edges.at.data(), edges.at.size());
    reader.Finish();

    // A packet whose preamble the capture's start cut is read as the plug-in
    // reads it at 1 MHz (decoder_133 begins with 16 B0 A6 after 9 ones), with
    // a lead-in fault, and counted apart: the reference list leaves it out.
    const bool leadInPacket = name == "decoder_133";
    ASSERT_FALSE(out.packets.empty());
    const auto inLeadIn = [](const packets::Packet& packet) {
        return std::any_of(packet.Faults().begin(), packet.Faults().end(), [](const auto& fault) {
            return fault.type == packets::FaultType::LeadIn;
        });
    };
    EXPECT_EQ(inLeadIn(out.packets.front()), leadInPacket);
    if (leadInPacket) {
        EXPECT_EQ(std::vector<U8>(out.packets.front().Bytes().begin(),
                                  out.packets.front().Bytes().end()),
                  (std::vector<U8>{0x16, 0xB0, 0xA6}));
    }
    // Whole packets one for one; the capture may end inside one more.
    std::vector<packets::Packet> whole;
    for (const packets::Packet& packet : out.packets) {
        if (&packet != &out.packets.front() || !inLeadIn(packet)) {
            if (!packet.broken) whole.push_back(packet);
        } else {
            EXPECT_FALSE(packet.broken);
        }
    }
    EXPECT_LE(out.packets.size() - whole.size() - (leadInPacket ? 1 : 0), 1u);
    if (out.packets.size() > whole.size()) {
        EXPECT_TRUE(out.packets.back().broken);
    }
    ASSERT_EQ(whole.size(), expected.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const packets::Packet& got = whole[i];
        EXPECT_EQ(std::vector<U8>(got.Bytes().begin(), got.Bytes().end()), expected[i].bytes)
            << "packet " << i;
        EXPECT_EQ(got.checksum == packets::ChecksumVerdict::Ok, expected[i].checksumOk)
            << "packet " << i;
        // Where the start bit begins, to within the resolution.
        EXPECT_NEAR(static_cast<double>(got.startBit * every),
                    static_cast<double>(expected[i].start), 2.0 * every)
            << "packet " << i;
    }
}

TEST_P(ThinnedCaptures, SamePacketsAsAt1MHz) {
    const auto& [name, every] = GetParam();
    ExpectSamePackets(name, every, nullptr);
    // From 50 kHz on, each edge a sample late or early at random too.
    if (every <= 20) {
        std::mt19937 random(every);
        ExpectSamePackets(name, every, &random);
    }
}

}  // namespace
