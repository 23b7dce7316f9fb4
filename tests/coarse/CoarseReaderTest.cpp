// The coarse reader on signals built from exact widths and sampled at rates
// from 24 to 500 kHz, odd ones among them: every packet found with its bytes
// and verdict, broken ones handed on as broken, nothing read from noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "coarse/CoarseReader.h"
#include "packets/PacketText.h"
#include "support/DccSignal.h"

namespace {

using packets::ChecksumVerdict;
using packets::Packet;

struct Collected : coarse::PacketListener {
    void Take(const Packet& packet) override { packets.push_back(packet); }
    std::vector<Packet> packets;
};

std::vector<Packet> Read(const DccSignal& signal, U32 rate, Sampling sampling, unsigned seed) {
    Collected out;
    coarse::CoarseReader reader(rate, signal.InitialHigh(), out);
    const std::vector<U64> edges = signal.Sampled(rate, sampling, seed);
    reader.Edges(edges.data(), edges.size());
    reader.Finish();
    return out.packets;
}

std::vector<U8> BytesOf(const Packet& packet) {
    return {packet.Bytes().begin(), packet.Bytes().end()};
}

struct Expected {
    std::vector<U8> bytes;
    ChecksumVerdict checksum = ChecksumVerdict::Ok;
    bool broken = false;
    unsigned preambleBits = 0;  // 0: not checked
};

std::string Describe(const std::vector<Packet>& got) {
    std::string text;
    for (const Packet& packet : got) {
        text += "[";
        for (U8 byte : packet.Bytes()) text += std::to_string(byte) + " ";
        text += packet.broken ? "broken" : packet.checksum == ChecksumVerdict::Ok ? "ok" : "bad";
        text += " p" + std::to_string(packet.preambleBits) + "] ";
    }
    return text;
}

void ExpectPackets(const std::vector<Packet>& got, const std::vector<Expected>& expected,
                   const std::string& where) {
    ASSERT_EQ(got.size(), expected.size()) << where << ": " << Describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(BytesOf(got[i]), expected[i].bytes) << where << " packet " << i;
        EXPECT_EQ(got[i].checksum, expected[i].checksum) << where << " packet " << i;
        EXPECT_EQ(got[i].broken, expected[i].broken) << where << " packet " << i;
        EXPECT_EQ(got[i].number, i) << where;
        if (expected[i].preambleBits) {
            EXPECT_EQ(got[i].preambleBits, expected[i].preambleBits) << where << " packet " << i;
        }
    }
}

// Packets of every length the standards use, between idle packets.
const std::vector<std::vector<U8>> Traffic = {
    WithChecksum({0xFF, 0x00}),
    WithChecksum({0x03, 0x3F, 0x9D}),
    WithChecksum({0xE7, 0xFF, 0xEC, 0x00, 0x03}),
    WithChecksum({0x81, 0xF8}),
    WithChecksum({0x03, 0x90}),
    WithChecksum({0x00, 0x00}),
    WithChecksum({0xA3, 0xFE}),
    WithChecksum({0x55, 0xAA, 0x0F, 0xF0}),
};

DccSignal TrafficSignal(unsigned preamble) {
    DccSignal signal;
    for (const auto& bytes : Traffic) signal.Packet(preamble, bytes);
    return signal.Ones(4);  // the next preamble begins
}

std::vector<Expected> TrafficPackets(unsigned preamble) {
    std::vector<Expected> expected;
    for (const auto& bytes : Traffic)
        expected.push_back({bytes, ChecksumVerdict::Ok, false, preamble});
    return expected;
}

class CoarseRates : public ::testing::TestWithParam<U32> {};

INSTANTIATE_TEST_SUITE_P(Rates, CoarseRates,
                         ::testing::Values(24'000, 25'000, 50'000, 62'500, 77'777, 100'000,
                                           250'000, 500'000),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

TEST_P(CoarseRates, NominalSignalGivesEveryPacketExactly) {
    const U32 rate = GetParam();
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(TrafficSignal(14), rate, Sampling::Late, seed), TrafficPackets(14),
                      "seed " + std::to_string(seed));
    }
}

// Each edge on the sample just before or just after it, at random: a width
// may come out up to two sample periods off. From 50 kHz on, ones and zeros
// stay apart even so.
TEST_P(CoarseRates, EdgesSampledLateOrEarlyAtRandom) {
    const U32 rate = GetParam();
    if (rate < 50'000) GTEST_SKIP() << "two periods at this rate are more than a one half-bit";
    for (unsigned seed = 0; seed < 40; ++seed) {
        ExpectPackets(Read(TrafficSignal(16), rate, Sampling::LateOrEarly, seed),
                      TrafficPackets(16), "seed " + std::to_string(seed));
    }
}

// At 25 kHz such a signal cannot be read (a bit in ten comes out wrong), but
// nothing wrong comes out whole: a packet with a good checksum is one sent.
TEST(CoarseReader, EdgesLateOrEarlyAt25kHzGiveNoFalseGoodPacket) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        for (const Packet& packet : Read(TrafficSignal(16), 25'000, Sampling::LateOrEarly, seed)) {
            if (!packet.WellFormed()) continue;
            EXPECT_NE(std::find(Traffic.begin(), Traffic.end(), BytesOf(packet)), Traffic.end())
                << "seed " << seed << ": " << Describe({packet});
        }
    }
}

TEST_P(CoarseRates, InvertedProbeReadsTheSame) {
    DccSignal signal = TrafficSignal(14);
    signal.Inverted();
    for (unsigned seed = 0; seed < 10; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), TrafficPackets(14),
                      "seed " + std::to_string(seed));
    }
}

// The widths stations may send. At 25 kHz a one of 61 us halves and a zero of
// 95 us halves can both read as 4 samples, so there the narrower window that
// some stations keep to at their output (56-60, 97-114 us).
TEST_P(CoarseRates, OffNominalHalvesWithinWhatStationsSend) {
    const auto widths =
        GetParam() < 50'000
            ? std::vector{std::pair{56.0, 97.0}, std::pair{60.0, 114.0}, std::pair{57.0, 110.0}}
            : std::vector{std::pair{55.0, 95.0}, std::pair{61.0, 116.0}, std::pair{56.0, 110.0},
                          std::pair{61.0, 95.0}};
    for (auto [one, zero] : widths) {
        DccSignal signal;
        signal.OneHalfUs(one).ZeroHalfUs(zero);
        for (const auto& bytes : Traffic) signal.Packet(15, bytes);
        signal.Ones(3);
        for (unsigned seed = 0; seed < 10; ++seed) {
            ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), TrafficPackets(15),
                          "halves " + std::to_string(one) + "/" + std::to_string(zero) + " seed " +
                              std::to_string(seed));
        }
    }
}

// Every half drawn at random within what stations send (one halves within 3
// us of each other): the track's windows (55-61, 95-116 us) from 50 kHz on,
// the stations' own (56-60, 97-114 us) below, where a one of 122 us and a
// zero of 190 us can read alike. From 62.5 kHz on edges late or early too.
TEST_P(CoarseRates, HalvesJitteredWithinWhatStationsSend) {
    const U32 rate = GetParam();
    const bool track = rate >= 50'000;
    const double oneLow = track ? 55 : 56, oneHigh = track ? 61 : 60;
    const double zeroLow = track ? 95 : 97, zeroHigh = track ? 116 : 114;
    for (unsigned seed = 0; seed < 10; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> one(oneLow, oneHigh), zero(zeroLow, zeroHigh),
            skew(-3, 3);
        DccSignal signal;
        auto bit = [&](bool value) {
            if (value) {
                const double first = one(random);
                signal.Half(first).Half(std::clamp(first + skew(random), oneLow, oneHigh));
            } else {
                signal.Half(zero(random)).Half(zero(random));
            }
        };
        for (const auto& bytes : Traffic) {
            for (int i = 0; i < 15; ++i) bit(true);
            for (U8 value : bytes) {
                bit(false);
                for (int b = 7; b >= 0; --b) bit((value >> b) & 1);
            }
            bit(true);
        }
        for (int i = 0; i < 3; ++i) bit(true);
        const std::string where = "seed " + std::to_string(seed);
        ExpectPackets(Read(signal, rate, Sampling::Late, seed), TrafficPackets(15), where);
        if (rate >= 62'500) {
            ExpectPackets(Read(signal, rate, Sampling::LateOrEarly, seed), TrafficPackets(15),
                          where + " late or early");
        }
    }
}

TEST_P(CoarseRates, StretchedZerosAreZeros) {
    // 03 3F 9D A1 with the packet start bit and every separator stretched.
    DccSignal signal;
    signal.Ones(14).Halves({100, 200}).Byte(0x03).Halves({300, 300}).Byte(0x3F);
    signal.Halves({200, 2000}).Byte(0x9D).Halves({5000, 95}).Byte(0xA1).One();
    signal.Packet(14, WithChecksum({0xFF, 0x00}));
    // A start bit stretched in its second half, then a preamble with a pause
    // after a one's first half, which starts no packet.
    signal.Ones(14).Halves({97, 600}).Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One();
    signal.Ones(12).Halves({58, 1500}).Packet(14, WithChecksum({0x03, 0x90})).Ones(2);
    const std::vector<Expected> expected = {
        {{0x03, 0x3F, 0x9D, 0xA1}, ChecksumVerdict::Ok},
        {WithChecksum({0xFF, 0x00}), ChecksumVerdict::Ok},
        {{0x03, 0x90, 0x93}, ChecksumVerdict::Ok, false, 14},
        {WithChecksum({0x03, 0x90}), ChecksumVerdict::Ok},
    };
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), expected,
                      "seed " + std::to_string(seed));
    }
}

// A station that stretches every zero, both halves alike: the first half of
// each packet start bit, after a whole preamble, is as long as a pause
// between packets, and must not be read as one.
TEST_P(CoarseRates, StationStretchingEveryZeroHalf) {
    for (double zeroHalfUs : {300.0, 2000.0}) {
        DccSignal signal;
        signal.ZeroHalfUs(zeroHalfUs);
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const auto& bytes : Traffic) signal.Packet(14, bytes);
        }
        signal.Ones(4);
        std::vector<Expected> expected;
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const auto& bytes : Traffic) expected.push_back({bytes});
        }
        for (unsigned seed = 0; seed < 10; ++seed) {
            ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), expected,
                          "zero halves " + std::to_string(zeroHalfUs) + " us, seed " +
                              std::to_string(seed));
        }
    }
}

// A zero whose first half is as short as a zero's may be and whose second
// half runs on reads at low rates like an end bit and a gap: the packet
// around it says which.
TEST_P(CoarseRates, LongLevelAfterAShortHalfIsAZeroOrAGapAsThePacketSays) {
    DccSignal signal;
    // 03 3F 9D A1: the first bit of 3F a stretched zero, the separator after
    // it another.
    signal.Ones(14).Zero().Byte(0x03).Zero().Halves({95, 1500}).Zero().Ones(6);
    signal.Halves({97, 800}).Byte(0x9D).Zero().Byte(0xA1).One();
    // An end bit and a cutout after a packet whose bytes do not check.
    signal.Ones(16).Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x94);
    signal.Half(58).Half(58 + 460).Half(20).Half(58).Ones(12);
    // The same after one that checks, with the next preamble as long.
    signal.Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93);
    signal.Half(58).Half(58 + 460).Half(20).Half(58).Ones(12);
    signal.Packet(0, WithChecksum({0xFF, 0x00})).Ones(2);
    for (unsigned seed = 0; seed < 20; ++seed) {
        const std::vector<Packet> got = Read(signal, GetParam(), Sampling::Late, seed);
        ExpectPackets(got,
                      {{{0x03, 0x3F, 0x9D, 0xA1}},
                       {{0x03, 0x90, 0x94}, ChecksumVerdict::Bad},
                       {{0x03, 0x90, 0x93}},
                       {WithChecksum({0xFF, 0x00})}},
                      "seed " + std::to_string(seed));
        if (got.size() != 4) continue;
        for (std::size_t i : {1, 2}) EXPECT_GT(got[i].cutoutUs, 400) << "packet " << i;
    }
}

TEST_P(CoarseRates, PreamblesOfTenAndThirtyBitsAndNoneShorter) {
    DccSignal signal;
    signal.Packet(10, WithChecksum({0x03, 0x90}));
    signal.Packet(30, WithChecksum({0xFF, 0x00}));
    // Nine ones are too few to tell from data: not read, and its end bit
    // runs on into the preamble of the next.
    signal.Packet(9, WithChecksum({0x44, 0x54}));
    signal.Packet(12, WithChecksum({0x01, 0x02})).Ones(1);
    const std::vector<Expected> expected = {
        {WithChecksum({0x03, 0x90}), ChecksumVerdict::Ok, false, 10},
        {WithChecksum({0xFF, 0x00}), ChecksumVerdict::Ok, false, 30},
        {WithChecksum({0x01, 0x02}), ChecksumVerdict::Ok, false, 13},
    };
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), expected,
                      "seed " + std::to_string(seed));
    }
}

TEST_P(CoarseRates, BadChecksumKeepsItsBytesAndTheExpectedByte) {
    DccSignal signal;
    signal.Packet(14, WithChecksum({0x03, 0x90}));
    signal.Packet(14, {0x03, 0x3F, 0x9D, 0xA0});  // the last byte should be 0xA1
    signal.Packet(14, WithChecksum({0x03, 0x90})).Ones(1);
    for (unsigned seed = 0; seed < 20; ++seed) {
        const std::vector<Packet> got = Read(signal, GetParam(), Sampling::Late, seed);
        ExpectPackets(got,
                      {{WithChecksum({0x03, 0x90})},
                       {{0x03, 0x3F, 0x9D, 0xA0}, ChecksumVerdict::Bad},
                       {WithChecksum({0x03, 0x90})}},
                      "seed " + std::to_string(seed));
        if (got.size() == 3) {
            EXPECT_EQ(got[1].expectedChecksum, 0xA1);
            ASSERT_EQ(got[1].faultCount, 1);
            EXPECT_EQ(got[1].faults[0].type, packets::FaultType::Checksum);
            EXPECT_EQ(got[1].faults[0].byte, 3);
        }
    }
}

TEST_P(CoarseRates, ByteBrokenByAGlitchBreaksThePacketOnly) {
    // The third byte stops after three bits: a burst of short pulses, then the
    // line rests; the next packet follows.
    DccSignal signal;
    signal.Packet(14, WithChecksum({0x03, 0x90}));
    signal.Ones(14).Zero().Byte(0x03).Zero().Byte(0x3F).Zero().One().Zero().One();
    signal.Halves({20, 30, 25, 15000});
    signal.Packet(16, WithChecksum({0xFF, 0x00})).Ones(1);
    const std::vector<Expected> expected = {
        {WithChecksum({0x03, 0x90})},
        {{0x03, 0x3F}, ChecksumVerdict::Missing, true},
        {WithChecksum({0xFF, 0x00})},
    };
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), expected,
                      "seed " + std::to_string(seed));
    }
}

TEST_P(CoarseRates, CutoutAfterTheEndBitIsNoFault) {
    // The cutout reads as one level of the probe: with the end bit's last
    // half (the first half after it may be cut short), or, the probe the
    // other way round, with the half after the end bit.
    DccSignal intoEndBit, afterEndBit;
    for (int i = 0; i < 4; ++i) {
        for (DccSignal* signal : {&intoEndBit, &afterEndBit}) {
            signal->Ones(14).Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93);
        }
        intoEndBit.Halves({58, 58 + 471}).Half(20).Half(58).Ones(2);
        afterEndBit.One().Halves({29 + 442, 30}).Ones(2);
    }
    intoEndBit.Ones(12);
    afterEndBit.Ones(12);
    for (const DccSignal* signal : {&intoEndBit, &afterEndBit}) {
        const char* where = signal == &intoEndBit ? "into the end bit" : "after the end bit";
        for (unsigned seed = 0; seed < 20; ++seed) {
            const std::vector<Packet> got = Read(*signal, GetParam(), Sampling::Late, seed);
            ASSERT_EQ(got.size(), 4u) << where << ": " << Describe(got);
            for (const Packet& packet : got) {
                EXPECT_EQ(BytesOf(packet), (std::vector<U8>{0x03, 0x90, 0x93}));
                EXPECT_TRUE(packet.WellFormed()) << where;
                // Its long level is measured, and no fault: no rule on it can be judged.
                EXPECT_EQ(packet.faultCount, 0) << where;
                EXPECT_GT(packet.cutoutUs, 400) << where;
                EXPECT_LT(packet.cutoutUs, 600) << where;
            }
        }
    }
}

// A long level between packets takes the place of one half or of two, so
// after it either level may open the bits: after a pause of 800 us, after a
// cutout that runs on from the end bit, after one that runs into the next
// half. Only the cutouts are called cutouts.
TEST_P(CoarseRates, AfterAPauseOrACutoutEitherLevelMayOpenTheBits) {
    DccSignal signal;
    std::vector<bool> cutout;
    for (std::size_t i = 0; i < Traffic.size(); ++i) {
        signal.Ones(16);
        for (U8 value : Traffic[i]) signal.Zero().Byte(value);
        // Each an odd number of halves (the level that opens the bits turns)
        // or an even one.
        switch (i % 4) {
            case 0: signal.One().Half(800); break;
            case 1: signal.One().Halves({800, 58}); break;
            case 2: signal.Halves({58, 58 + 471, 58}); break;  // cutout from the end bit's half
            case 3: signal.One().Half(29 + 442); break;        // cutout after the end bit
        }
        cutout.push_back(i % 4 >= 2);
    }
    signal.Ones(14);
    for (unsigned seed = 0; seed < 20; ++seed) {
        const std::vector<Packet> got = Read(signal, GetParam(), Sampling::Late, seed);
        std::vector<Expected> expected;
        for (const auto& bytes : Traffic) expected.push_back({bytes});
        ExpectPackets(got, expected, "seed " + std::to_string(seed));
        if (got.size() != cutout.size()) continue;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cutoutUs > 0, cutout[i]) << "seed " << seed << " packet " << i;
            EXPECT_EQ(got[i].faultCount, 0) << "seed " << seed << " packet " << i;
        }
    }
}

// Idle packets each followed by a stub and a cutout that take three halves:
// the bits go on half a bit out of step. Read a half out of step an idle
// packet is 7F 00 7F, which checks too, so only the widths tell the two
// readings apart.
TEST_P(CoarseRates, IdlePacketsAfterCutoutsThatTurnTheLevel) {
    DccSignal signal;
    for (int i = 0; i < 6; ++i) {
        signal.Packet(16, WithChecksum({0xFF, 0x00}));
        signal.Halves({29, 442, 51});
    }
    signal.Ones(14);
    const std::vector<Expected> expected(6, Expected{WithChecksum({0xFF, 0x00})});
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed), expected,
                      "seed " + std::to_string(seed));
    }
}

TEST_P(CoarseRates, CaptureStartingInsideAPacketReadsFromTheFirstPreamble) {
    // The tail of a packet, then two whole ones (the second after a longer
    // preamble): the tail is no packet.
    DccSignal signal;
    signal.Zero().Byte(0x3F).Zero().Byte(0x9D).One();
    signal.Packet(14, WithChecksum({0x03, 0x90}));
    signal.Ones(3);
    signal.Packet(14, WithChecksum({0xFF, 0x00}));
    // The tail of a packet, a whole one, and the head of one cut off by the
    // end of the capture.
    DccSignal cut;
    cut.Zero().Byte(0xAA).One().Packet(14, WithChecksum({0x03, 0x90})).Ones(14).Zero().Byte(0x12);
    for (unsigned seed = 0; seed < 20; ++seed) {
        ExpectPackets(Read(signal, GetParam(), Sampling::Late, seed),
                      {{WithChecksum({0x03, 0x90})}, {WithChecksum({0xFF, 0x00})}},
                      "whole, seed " + std::to_string(seed));
        ExpectPackets(Read(cut, GetParam(), Sampling::Late, seed),
                      {{WithChecksum({0x03, 0x90})}, {{0x12}, ChecksumVerdict::Missing, true}},
                      "cut, seed " + std::to_string(seed));
    }
}

// The capture as if it began one sample before the signal's second edge,
// inside the first half-bit.
std::vector<Packet> ReadFromInside(const DccSignal& signal, U32 rate, unsigned seed) {
    Collected out;
    coarse::CoarseReader reader(rate, !signal.InitialHigh(), out);
    std::vector<U64> edges = signal.Sampled(rate, Sampling::Late, seed);
    const U64 from = edges.at(1) - 1;
    edges.erase(edges.begin());
    for (U64& edge : edges) edge -= from;
    reader.Edges(edges.data(), edges.size());
    reader.Finish();
    return out.packets;
}

// Fewer than ten ones are read where the plug-in reads them: after a cutout
// (which takes the place of the first preamble bits: no fault when the
// cutout makes up ten), at the capture's start when it cut them (a lead-in
// fault), and after a first level of the capture that no one half fills (a
// short preamble). Anywhere else, and below six ones, they are too few to
// tell from data.
TEST_P(CoarseRates, ShortPreamblesAfterACutoutOrAtTheStartAreRead) {
    DccSignal signal;
    signal.Packet(7, WithChecksum({0x03, 0x90}));
    signal.Halves({29, 442}).Packet(6, WithChecksum({0x05, 0x90}));
    signal.Halves({29, 442}).Packet(5, WithChecksum({0x44, 0x54}));  // too few even so
    signal.Packet(16, WithChecksum({0xFF, 0x00}));
    signal.One().Half(800).Packet(6, WithChecksum({0x01, 0x02}));  // after a pause: too few
    signal.Packet(12, WithChecksum({0x03, 0x80})).Ones(4);
    for (const bool inside : {false, true}) {
        for (unsigned seed = 0; seed < 20; ++seed) {
            const std::string where = (inside ? "from inside, seed " : "seed ") + std::to_string(seed);
            const std::vector<Packet> got = inside ? ReadFromInside(signal, GetParam(), seed)
                                                   : Read(signal, GetParam(), Sampling::Late, seed);
            // The 5-bit packet's end bit runs into the next preamble, as the 6-bit one's does.
            ExpectPackets(got,
                          {{WithChecksum({0x03, 0x90}), ChecksumVerdict::Ok, false, inside ? 6u : 7u},
                           {WithChecksum({0x05, 0x90}), ChecksumVerdict::Ok, false, 6},
                           {WithChecksum({0xFF, 0x00})},
                           {WithChecksum({0x03, 0x80})}},
                          where);
            if (got.size() != 4) continue;
            ASSERT_GE(got[0].faultCount, 1) << where;
            EXPECT_EQ(got[0].faults[0].type,
                      inside ? packets::FaultType::LeadIn : packets::FaultType::ShortPreamble)
                << where;
            const std::string said = inside ? "before the first preamble: preamble 6 bits < 10"
                                            : "preamble 7 bits < 10";
            EXPECT_EQ(std::string(packets::FaultText(got[0]).View()).rfind(said, 0), 0u) << where;
            EXPECT_TRUE(got[1].afterCutout) << where;
            EXPECT_TRUE(got[1].WellFormed()) << where;
            EXPECT_FALSE(got[2].afterCutout) << where;
        }
    }
}

TEST_P(CoarseRates, NoiseGivesNoPacket) {
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<double> width(10, 400);
    DccSignal noise;
    for (int i = 0; i < 20000; ++i) noise.Half(width(random));
    for (unsigned seed = 0; seed < 5; ++seed) {
        EXPECT_TRUE(Read(noise, GetParam(), Sampling::Late, seed).empty());
    }
    DccSignal steady;  // a square wave of one halves, no start bit ever
    steady.Ones(5000);
    EXPECT_TRUE(Read(steady, GetParam(), Sampling::Late, 1).empty());
}

}  // namespace
