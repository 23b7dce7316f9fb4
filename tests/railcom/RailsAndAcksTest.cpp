// The two rails read as one track signal, and acknowledgement pulses tied to
// the service-mode packets they follow.
#include <gtest/gtest.h>

#include <vector>

#include "packets/Meaning.h"
#include "railcom/RailPair.h"
#include "railcom/ServiceAcks.h"

namespace railcom {
namespace {

struct RailEdge {
    std::uint64_t sample;
    bool railP;
};

struct Read {
    std::vector<std::uint64_t> dcc;
    std::vector<QuietSpan> quiet;
};

// P starts high and N low; each edge toggles its rail.
Read ReadRails(RailPair& pair, const std::vector<RailEdge>& edges) {
    Read read;
    bool p = true, n = false;
    for (const RailEdge& e : edges) {
        bool& level = e.railP ? p : n;
        level = !level;
        pair.Change(
            e.sample, e.railP, level, [&](std::uint64_t s) { read.dcc.push_back(s); },
            [&](const QuietSpan& q) { read.quiet.push_back(q); });
    }
    return read;
}

TEST(RailPair, PolarityChangesLieHalfwayBetweenTheRailsAndTheirSkewIsMeasured) {
    RailPair pair(1'000'000, true, false);
    // P falls first (both low 4 us), then P rises after N falls (both low 2 us),
    // then N rises first (both high 6 us).
    const Read read = ReadRails(pair, {{100, true}, {104, false},    // to N above P
                                       {160, false}, {162, true},    // to P above N
                                       {218, false}, {224, true}});  // to N above P
    EXPECT_EQ(read.dcc, (std::vector<std::uint64_t>{102, 161, 221}));
    EXPECT_TRUE(read.quiet.empty());
    EXPECT_EQ(pair.ToNegative().count, 2u);
    EXPECT_EQ(pair.ToNegative().min, -6);  // N moved 6 us before P
    EXPECT_EQ(pair.ToNegative().max, 4);
    EXPECT_EQ(pair.ToPositive().count, 1u);
    EXPECT_EQ(pair.ToPositive().max, -2);  // N fell 2 us before P rose
    EXPECT_EQ(pair.BothLow(), 2u);
    EXPECT_EQ(pair.BothHigh(), 1u);
}

TEST(RailPair, BothRailsLowForLongIsQuietTrackReadLowAsOneProbeReadsIt) {
    RailPair pair(1'000'000, true, false);
    // Cutout: P falls at 1029 (N is low already) until P rises again at 1471.
    const Read read = ReadRails(pair, {{1000, true}, {1000, false},   // to N above P
                                       {1029, false}, {1471, true}}); // N lets go; P drives again
    ASSERT_EQ(read.quiet.size(), 1u);
    EXPECT_EQ(read.quiet[0].start, 1029u);
    EXPECT_EQ(read.quiet[0].end, 1471u);
    EXPECT_EQ(read.quiet[0].before, 1000u);
    EXPECT_FALSE(read.quiet[0].high);
    EXPECT_EQ(read.dcc, (std::vector<std::uint64_t>{1000, 1471}));
}

packets::Packet Sent(std::uint64_t number, std::uint64_t end) {
    packets::Packet p;
    p.number = number;
    p.end = end;
    p.bytes = {0x74, 0x00, 0x03, 0x77};
    p.byteCount = 4;
    return p;
}

packets::Meaning Verify() {
    packets::ReadingChoices choices;
    choices.serviceMode = true;
    const std::uint8_t data[] = {0x74, 0x00, 0x03};
    return packets::Interpret(data, choices);
}

TEST(ServiceAcks, APulseAnswersTheLatestPacketThatEndedBeforeItAndOnlyOfTheRightLength) {
    ServiceAcks acks(1'000'000);
    acks.Packet(Sent(3, 10'000), true, Verify());
    acks.Packet(Sent(4, 18'000), true, Verify());
    // Began after packet 3 ended, while packet 4 was being sent.
    const AckVerdict first = acks.Pulse({11'000, 13'000});
    EXPECT_TRUE(first.answers);
    EXPECT_EQ(first.packet, 3u);
    EXPECT_DOUBLE_EQ(first.delayUs, 1000);
    EXPECT_FALSE(first.lengthOk);  // 2 ms
    acks.Close();
    std::vector<ServiceOperation> done = acks.TakeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].text, "verify CV1 = 3");
    EXPECT_EQ(done[0].Outcome(), "no acknowledgement (a pulse of 2.0 ms, not 5-7 ms)");

    ServiceAcks good(1'000'000);
    good.Packet(Sent(3, 10'000), true, Verify());
    EXPECT_TRUE(good.Pulse({19'000, 25'200}).lengthOk);
    good.Close();
    done = good.TakeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Outcome(), "acknowledged");
    EXPECT_EQ(good.Acknowledged(), 1u);
}

}  // namespace
}  // namespace railcom
