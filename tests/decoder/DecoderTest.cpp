// The packet decoder, fed signals built from half-bit widths and run through
// the real plug-in and host cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "shell/Railsnoop.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace {

constexpr U32 OneMHz = 1'000'000;
constexpr bool Strict = true;
constexpr bool Standard = false;

Event F(U64 start, U64 end, U64 value, U64 kind, U8 flags = 0) {
    return Event::OfFrame(FrameView{start, end, value, kind, flags});
}
Event M(U64 sample, MarkerType type) {
    return Event::OfMarker(sample, type);
}

const char* ProfileName(bool strict) {
    return strict ? "strict" : "standard";
}

// ---------------------------------------------------------------------------
// DetermineHalfBitType: the active profile's windows alone.

class ProfileProbe : public Railsnoop {
public:
    using Railsnoop::DetermineHalfBitType;
};

TEST(DetermineHalfBitType, WindowsIncludeBothEndsAndZeroIsTriedFirst) {
    ProfileProbe probe;
    const Railsnoop::BitTimingFilterType standard{90, 10000, 12000, 52, 64, 6, 10};
    // Overlapping windows: the zero window wins.
    const Railsnoop::BitTimingFilterType overlapping{50, 100, 200, 60, 70, 6, 10};
    struct Case {
        const Railsnoop::BitTimingFilterType* profile;
        U64 width;
        Railsnoop::DCCBitState expected;
    };
    const Case cases[] = {
        {&standard, 0, Railsnoop::HalfBitInvalid},
        {&standard, 51, Railsnoop::HalfBitInvalid},
        {&standard, 52, Railsnoop::HalfBitOne},
        {&standard, 64, Railsnoop::HalfBitOne},
        {&standard, 65, Railsnoop::HalfBitInvalid},
        {&standard, 89, Railsnoop::HalfBitInvalid},
        {&standard, 90, Railsnoop::HalfBitZero},
        {&standard, 10000, Railsnoop::HalfBitZero},
        {&standard, 10001, Railsnoop::HalfBitInvalid},
        {&standard, ~U64{0}, Railsnoop::HalfBitInvalid},
        {&overlapping, 65, Railsnoop::HalfBitZero},
        {&overlapping, 101, Railsnoop::HalfBitInvalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe.DetermineHalfBitType(c.width, c.profile), c.expected)
            << "width " << c.width;
    }
    EXPECT_EQ(probe.DetermineHalfBitType(58, nullptr), Railsnoop::HalfBitInvalid);
}

// ---------------------------------------------------------------------------
// Half-bit classification, seen through a decoded signal: a probe half-bit
// of the given width (in samples) follows 28 nominal one half-bits, and then
// come 28 more and a one-byte packet 0x00. What the decoder makes of the
// first preamble tells the probe's class:
//   one      one preamble of 28 + 1 + 28 half-bits (28 bits) from sample 1
//   zero     the probe ends a 14-bit preamble; the one half that follows in
//            the start bit is a mismatch (marker 9)
//   invalid  the first preamble is dropped; the 14-bit one after the probe
//            is the first frame
enum class Seen { One, Zero, Invalid };

struct Probe {
    Seen seen;
    bool outOfProfile;  // marker 3 at the probe's middle
};

Probe ClassifyThroughDecoder(U32 rate, U64 probeSamples, bool strict) {
    DccSignal signal(rate);
    U64 probeStart = 0;
    U64 probeEnd = 0;
    signal.Ones(14).Mark(probeStart).HalfInSamples(probeSamples).Mark(probeEnd).Ones(14);
    signal.Zero().Byte(0x00).One();
    DecodeResult result = Decode(signal, strict);

    Probe probe{Seen::Invalid, false};
    for (U64 sample : result.MarkerSamples(OutOfProfileMarker)) {
        if (sample == probeStart + probeSamples / 2) probe.outOfProfile = true;
    }
    EXPECT_FALSE(result.frames.empty());
    if (result.frames.empty()) return probe;
    const FrameView first = FrameView::Of(result.frames[0]);
    if (first.start == 1 && first.value == 28) {
        probe.seen = Seen::One;
    } else if (first.start == 1 && first.value == 14 && first.end == probeStart) {
        probe.seen = Seen::Zero;
        const std::vector<U64> errors = result.MarkerSamples(ErrorMarker);
        EXPECT_TRUE(!errors.empty() && errors[0] == probeEnd) << "probe " << probeSamples;
    } else {
        EXPECT_EQ(first.start, probeEnd + 1) << "probe " << probeSamples;
        EXPECT_EQ(first.value, 14u);
    }
    return probe;
}

struct ClassRow {
    U64 width;
    Probe strict;
    Probe standard;
};

void PrintTo(const Probe& p, std::ostream* os) {
    *os << (p.seen == Seen::One    ? "one"
            : p.seen == Seen::Zero ? "zero"
                                   : "invalid")
        << (p.outOfProfile ? " + marker 3" : "");
}
bool operator==(const Probe& a, const Probe& b) {
    return a.seen == b.seen && a.outOfProfile == b.outOfProfile;
}

constexpr Probe OneIn{Seen::One, false};
constexpr Probe OneOut{Seen::One, true};
constexpr Probe ZeroIn{Seen::Zero, false};
constexpr Probe ZeroOut{Seen::Zero, true};
constexpr Probe Invalid{Seen::Invalid, false};

TEST(HalfBitClassification, AtOneMegahertzBothProfiles) {
    const ClassRow rows[] = {
        {45, Invalid, Invalid},    {46, OneOut, OneOut},      {51, OneOut, OneOut},
        {52, OneOut, OneIn},       {54, OneOut, OneIn},       {55, OneIn, OneIn},
        {61, OneIn, OneIn},        {62, OneOut, OneIn},       {64, OneOut, OneIn},
        {65, OneOut, OneOut},      {70, OneOut, OneOut},      {71, Invalid, Invalid},
        {79, Invalid, Invalid},    {80, ZeroOut, ZeroOut},    {89, ZeroOut, ZeroOut},
        {90, ZeroOut, ZeroIn},     {94, ZeroOut, ZeroIn},     {95, ZeroIn, ZeroIn},
        {9900, ZeroIn, ZeroIn},    {9901, ZeroOut, ZeroIn},   {10000, ZeroOut, ZeroIn},
        {10001, ZeroOut, ZeroOut}, {15000, ZeroOut, ZeroOut}, {15001, Invalid, Invalid},
    };
    for (const ClassRow& row : rows) {
        EXPECT_EQ(ClassifyThroughDecoder(OneMHz, row.width, Strict), row.strict)
            << "strict, width " << row.width;
        EXPECT_EQ(ClassifyThroughDecoder(OneMHz, row.width, Standard), row.standard)
            << "standard, width " << row.width;
    }
}

// At 1.5 MHz the limits are truncated: strict one window 82..91 samples
// (82.5 and 91.5), standard 78..96; a relaxed one window 69..105 still takes
// the widths just outside.
TEST(HalfBitClassification, LimitsTruncateAtOneAndAHalfMegahertz) {
    const ClassRow rows[] = {
        {68, Invalid, Invalid}, {69, OneOut, OneOut},  {77, OneOut, OneOut},
        {78, OneOut, OneIn},    {81, OneOut, OneIn},   {82, OneIn, OneIn},
        {91, OneIn, OneIn},     {92, OneOut, OneIn},   {96, OneOut, OneIn},
        {97, OneOut, OneOut},   {105, OneOut, OneOut}, {106, Invalid, Invalid},
    };
    for (const ClassRow& row : rows) {
        EXPECT_EQ(ClassifyThroughDecoder(1'500'000, row.width, Strict), row.strict)
            << "strict, width " << row.width;
        EXPECT_EQ(ClassifyThroughDecoder(1'500'000, row.width, Standard), row.standard)
            << "standard, width " << row.width;
    }
}

// ---------------------------------------------------------------------------
// Bit checks. The bit under test is the first bit of a two-byte packet
// [b, b] (b = 0x80 or 0x00 after it), so an accepted bit gives a data frame
// and a correct checksum, and a rejected one ends the packet after the
// preamble.

struct BitRow {
    const char* name;
    bool strict;
    U64 firstUs;
    U64 secondUs;
    bool markFirst;   // marker 3 on the first half
    bool markSecond;  // marker 3 on the second half
    bool markBit;     // marker 7 at the middle edge
    bool accepted;
};

void CheckBitRow(U32 rate, const BitRow& row) {
    SCOPED_TRACE(testing::Message() << row.name << " (" << ProfileName(row.strict) << ")");
    const bool one = row.firstUs < 80;
    const U8 value = one ? 0x80 : 0x00;
    DccSignal signal(rate);
    U64 bitStart = 0;
    U64 bitMiddle = 0;
    signal.Ones(14).Zero().Mark(bitStart).Half(row.firstUs).Mark(bitMiddle).Half(row.secondUs);
    for (int i = 0; i < 7; ++i) signal.Zero();
    signal.Zero().Byte(value).One();
    DecodeResult result = Decode(signal, row.strict);

    std::vector<MarkerView> expected;
    if (row.markFirst) expected.push_back({bitStart + signal.SamplesFor(row.firstUs) / 2, 3});
    if (row.markSecond) expected.push_back({bitMiddle + signal.SamplesFor(row.secondUs) / 2, 3});
    if (row.markBit) expected.push_back({bitMiddle, 7});
    std::vector<MarkerView> timing;
    for (const MarkerView& marker : result.MarkerViews()) {
        if (marker.type == OutOfProfileMarker || marker.type == BitTimingMarker) {
            timing.push_back(marker);
        }
    }
    EXPECT_EQ(timing, expected);
    EXPECT_TRUE(result.MarkerSamples(ErrorMarker).empty());
    if (row.accepted) {
        ASSERT_EQ(result.frames.size(), 3u);
        EXPECT_EQ(result.frames[1].dataValue, value);
        EXPECT_EQ(result.frames[2].frameKind, FrameKind::Checksum);
        EXPECT_EQ(result.frames[2].frameFlags, 0);
    } else {
        ASSERT_EQ(result.frames.size(), 1u);
        EXPECT_EQ(result.frames[0].frameKind, FrameKind::Preamble);
    }
}

TEST(BitCheck, SkewAndStretchAtOneMegahertz) {
    const BitRow rows[] = {
        {"one, skew 4", Strict, 56, 60, false, false, true, true},
        {"one, skew 4", Standard, 56, 60, false, false, false, true},
        {"one, skew 11", Strict, 52, 63, true, true, true, false},
        {"one, skew 11", Standard, 52, 63, false, false, true, false},
        {"one, skew 10 is still read", Standard, 54, 64, false, false, true, true},
        {"one, skew 6 is within the standard profile", Standard, 58, 64, false, false, false, true},
        {"zero stretched to 14000", Strict, 7000, 7000, false, false, true, true},
        {"zero stretched to 14000", Standard, 7000, 7000, false, false, true, true},
        {"zero of exactly 12000", Strict, 6000, 6000, false, false, false, true},
        {"zero of 21000", Standard, 9000, 12000, false, true, true, false},
        {"zero of 21000", Strict, 9000, 12000, false, true, true, false},
        {"zero of exactly 20000", Standard, 10000, 10000, false, false, true, true},
        {"zero of exactly 20000", Strict, 10000, 10000, true, true, true, true},
        {"zero of 20001", Standard, 10000, 10001, false, true, true, false},
    };
    for (const BitRow& row : rows) CheckBitRow(OneMHz, row);
}

// 3 us at 1.5 MHz is 4.5 samples: a skew of 4 samples passes strict, 5 does not.
TEST(BitCheck, StrictSkewTruncatesAtOneAndAHalfMegahertz) {
    for (U64 second : {88u, 89u}) {
        DccSignal signal(1'500'000);
        U64 middle = 0;
        signal.Ones(14).Zero().HalfInSamples(84).Mark(middle).HalfInSamples(second);
        for (int i = 0; i < 7; ++i) signal.Zero();
        signal.Zero().Byte(0x80).One();
        DecodeResult result = Decode(signal, Strict);
        const std::vector<U64> expected =
            second - 84 > 4 ? std::vector<U64>{middle} : std::vector<U64>{};
        EXPECT_EQ(result.MarkerSamples(BitTimingMarker), expected) << "second half " << second;
        EXPECT_EQ(result.frames.size(), 3u);
    }
}

// ---------------------------------------------------------------------------
// Whole packets.

// The road of one packet: every frame and marker, in the order handed over.
TEST(Packets, RoadOfOnePacket) {
    DccSignal signal(OneMHz);
    U64 preambleEnd, startMiddle, startEnd, byte1End, sep1Middle, sep1End, byte2End, sep2Middle,
        sep2End, byte3End, endMiddle;
    signal.Ones(14).Mark(preambleEnd).Half(100).Mark(startMiddle).Half(100).Mark(startEnd);
    signal.Byte(0x37).Mark(byte1End).Half(100).Mark(sep1Middle).Half(100).Mark(sep1End);
    signal.Byte(0x74).Mark(byte2End).Half(100).Mark(sep2Middle).Half(100).Mark(sep2End);
    signal.Byte(0x43).Mark(byte3End).Half(58).Mark(endMiddle).Half(58);
    // The builder itself, checked by hand: 28 halves of 58 us, then 100 us halves.
    ASSERT_EQ(preambleEnd, 1624u);
    ASSERT_EQ(startMiddle, 1724u);
    ASSERT_EQ(startEnd, 1824u);

    DecodeResult result = Decode(signal);
    const std::vector<Event> expected = {
        F(1, 1624, 14, FrameKind::Preamble),
        M(1724, StartBitMarker),
        F(1825, byte1End, 0x37, FrameKind::Data),
        M(sep1Middle, StartBitMarker),
        F(sep1End + 1, byte2End, 0x74, FrameKind::Data),
        M(sep2Middle, StartBitMarker),
        F(sep2End + 1, byte3End, 0x43, FrameKind::Checksum),
        M(endMiddle, PacketEndMarker),
    };
    EXPECT_EQ(result.Events(), expected);
    EXPECT_EQ(result.session->Progress(), byte3End);
}

TEST(Packets, ChecksumsAndByteCounts) {
    struct Case {
        const char* name;
        std::vector<U8> bytes;
        std::vector<FrameView> byteFrames;  // start and end ignored
    };
    const Case cases[] = {
        {"FF 00 FF",
         {0xFF, 0x00, 0xFF},
         {{0, 0, 0xFF, FrameKind::Data, 0},
          {0, 0, 0x00, FrameKind::Data, 0},
          {0, 0, 0xFF, FrameKind::Checksum, 0}}},
        {"wrong checksum 3D, 3C expected",
         {0x03, 0x3F, 0x3D},
         {{0, 0, 0x03, FrameKind::Data, 0},
          {0, 0, 0x3F, FrameKind::Data, 0},
          {0, 0, 0x3C3D, FrameKind::Checksum, FrameErrorFlag}}},
        {"one byte 00", {0x00}, {{0, 0, 0x00, FrameKind::Checksum, 0}}},
        {"one byte 05", {0x05}, {{0, 0, 0x0005, FrameKind::Checksum, FrameErrorFlag}}},
        {"six bytes",
         {0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
         {{0, 0, 0x01, FrameKind::Data, 0},
          {0, 0, 0x02, FrameKind::Data, 0},
          {0, 0, 0x04, FrameKind::Data, 0},
          {0, 0, 0x08, FrameKind::Data, 0},
          {0, 0, 0x10, FrameKind::Data, 0},
          {0, 0, 0x1F, FrameKind::Checksum, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DccSignal signal(OneMHz);
        signal.Ones(14).Zero();
        std::vector<U64> byteStarts, byteEnds, separatorMiddles;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            byteStarts.push_back(signal.Here() + 1);
            signal.Byte(c.bytes[i]);
            byteEnds.push_back(signal.Here());
            signal.Half(i + 1 < c.bytes.size() ? 100 : 58);
            separatorMiddles.push_back(signal.Here());
            signal.Half(i + 1 < c.bytes.size() ? 100 : 58);
        }
        DecodeResult result = Decode(signal);
        ASSERT_EQ(result.frames.size(), c.bytes.size() + 1);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            FrameView expected = c.byteFrames[i];
            expected.start = byteStarts[i];
            expected.end = byteEnds[i];
            EXPECT_EQ(FrameView::Of(result.frames[i + 1]), expected) << "byte " << i;
        }
        // Start-bit markers at the packet start bit and every data byte start
        // bit; the end marker after the checksum's error marker, if any.
        const std::vector<U64> starts = result.MarkerSamples(StartBitMarker);
        ASSERT_EQ(starts.size(), c.bytes.size());
        EXPECT_EQ(starts[0], 1724u);
        for (std::size_t i = 1; i < starts.size(); ++i)
            EXPECT_EQ(starts[i], separatorMiddles[i - 1]);
        EXPECT_EQ(result.MarkerSamples(PacketEndMarker), std::vector<U64>{separatorMiddles.back()});
        const FrameView checksum = FrameView::Of(result.frames.back());
        const std::vector<Event> events = result.Events();
        if (checksum.flags != 0) {
            const Event error = M((checksum.start + checksum.end) / 2, ErrorMarker);
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[events.size() - 3], error);
            EXPECT_EQ(events[events.size() - 2], Event::OfFrame(checksum));
        } else {
            EXPECT_TRUE(result.MarkerSamples(ErrorMarker).empty());
        }
        EXPECT_EQ(events.back(), M(separatorMiddles.back(), PacketEndMarker));
    }
}

// Preamble length against each profile's minimum, and against the shortest
// run that is a preamble at all (6 bits).
TEST(Packets, PreambleLengths) {
    struct Case {
        unsigned oneHalves;
        bool strict;
        U64 bits;
        bool flagged;
    };
    const Case cases[] = {
        {20, Standard, 10, false}, {20, Strict, 10, true},    {28, Strict, 14, false},
        {27, Strict, 13, true},    {12, Standard, 6, true},   {13, Standard, 6, true},
        {12, Strict, 6, true},     {25, Standard, 12, false}, {25, Strict, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oneHalves << " one halves, " << ProfileName(c.strict));
        DccSignal signal(OneMHz);
        for (unsigned i = 0; i < c.oneHalves; ++i) signal.Half(58);
        const U64 preambleEnd = signal.Here();
        signal.Zero().Byte(0x0F).Zero().Byte(0x0F).One();
        DecodeResult result = Decode(signal, c.strict);
        ASSERT_EQ(result.frames.size(), 3u);  // the packet is decoded either way
        const FrameView preamble = FrameView{1, preambleEnd, c.bits, FrameKind::Preamble,
                                             c.flagged ? FrameErrorFlag : U8{0}};
        const std::vector<Event> events = result.Events();
        if (c.flagged) {
            ASSERT_GE(events.size(), 2u);
            EXPECT_EQ(events[0], M((1 + preambleEnd) / 2, ErrorMarker));
            EXPECT_EQ(events[1], Event::OfFrame(preamble));
        } else {
            EXPECT_EQ(events[0], Event::OfFrame(preamble));
        }
        EXPECT_EQ(result.MarkerSamples(ErrorMarker).size(), c.flagged ? 1u : 0u);
    }
}

// A preamble of 5 bits is nothing; its zero half-bit is consumed, and the
// first byte 0xFF then reads as a short preamble of 8 bits.
TEST(Packets, FiveBitPreambleShiftsThePacket) {
    for (unsigned oneHalves : {10u, 11u}) {
        SCOPED_TRACE(testing::Message() << oneHalves << " one halves");
        DccSignal signal(OneMHz);
        for (unsigned i = 0; i < oneHalves; ++i) signal.Half(58);
        U64 byteStart = 0;
        U64 byteEnd = 0;
        signal.Zero().Mark(byteStart).Byte(0xFF).Mark(byteEnd);
        signal.Zero().Byte(0x12).Zero().Byte(0xED).One();
        DecodeResult result = Decode(signal);
        const std::vector<FrameView> frames = result.FrameViews();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0],
                  (FrameView{byteStart + 1, byteEnd, 8, FrameKind::Preamble, FrameErrorFlag}));
        EXPECT_EQ(frames[1].value, 0x12u);
        EXPECT_EQ(frames[1].kind, FrameKind::Data);
        EXPECT_EQ(frames[2], (FrameView{frames[2].start, frames[2].end, 0x12ED, FrameKind::Checksum,
                                        FrameErrorFlag}));
    }
}

// Where a packet breaks off: the error marker at the faulty half-bit, the
// bytes emitted before it stay, and the half-bit that broke the packet does
// not start the next preamble (27 one halves after it make 13 bits, not 14).
TEST(Packets, BreakOffsAndResynchronisation) {
    struct Case {
        const char* name;
        std::function<void(DccSignal&, U64& faultEdge)> build;
        std::vector<U8> emitted;
    };
    const Case cases[] = {
        {"one half where the start bit's second half belongs",
         [](DccSignal& s, U64& fault) { s.Ones(14).Half(100).Mark(fault).Half(58); },
         {}},
        {"invalid width mid-byte",
         [](DccSignal& s, U64& fault) {
             s.Ones(14).Zero().Byte(0xAA).Zero().Ones(2).Zeros(2).Mark(fault).Half(30);
         },
         {0xAA}},
        {"invalid width where the byte's end bit belongs",
         [](DccSignal& s, U64& fault) { s.Ones(14).Zero().Byte(0x55).Mark(fault).Half(75); },
         {}},
        {"class mismatch mid-byte",
         [](DccSignal& s, U64& fault) {
             s.Ones(14).Zero().Byte(0xAA).Zero().Byte(0x01).Zero().Zeros(3);
             s.Half(100).Mark(fault).Half(58);
         },
         {0xAA, 0x01}},
        {"invalid width after a bit's first half",
         [](DccSignal& s, U64& fault) {
             s.Ones(14).Zero().Byte(0x0C).Zero().Half(58).Mark(fault).Half(16'000);
         },
         {0x0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DccSignal signal(OneMHz);
        U64 faultEdge = 0;
        c.build(signal, faultEdge);
        const U64 resyncStart = signal.Here() + 1;
        for (int i = 0; i < 27; ++i) signal.Half(58);
        signal.Zero().Byte(0x00).One();

        DecodeResult result = Decode(signal);
        const std::vector<FrameView> frames = result.FrameViews();
        ASSERT_EQ(frames.size(), 1 + c.emitted.size() + 2);
        for (std::size_t i = 0; i < c.emitted.size(); ++i) {
            EXPECT_EQ(frames[1 + i].value, c.emitted[i]);
            EXPECT_EQ(frames[1 + i].kind, FrameKind::Data);
        }
        const FrameView& next = frames[1 + c.emitted.size()];
        EXPECT_EQ(next.kind, FrameKind::Preamble);
        EXPECT_EQ(next.start, resyncStart);
        EXPECT_EQ(next.value, 13u);
        EXPECT_EQ(result.MarkerSamples(ErrorMarker), std::vector<U64>{faultEdge});
        EXPECT_EQ(frames.back().kind, FrameKind::Checksum);
    }
}

// Before any preamble, faults are silent: invalid widths give nothing,
// relaxed widths only their marker 3, and a preamble being counted is
// dropped without a frame.
TEST(Packets, NoiseBeforeAPreamble) {
    DccSignal signal(OneMHz);
    U64 relaxedOne = 0;
    U64 relaxedZero = 0;
    signal.Halves({30, 75}).Mark(relaxedOne).Halves({48, 20000}).Mark(relaxedZero);
    signal.Halves({85, 30, 5});
    signal.Ones(10).Half(200'000);
    const U64 packetStart = signal.Here() + 1;
    U64 preambleEnd, startMiddle, startEnd, byteEnd, endMiddle;
    signal.Ones(14).Mark(preambleEnd).Half(100).Mark(startMiddle).Half(100).Mark(startEnd);
    signal.Byte(0x00).Mark(byteEnd).Half(58).Mark(endMiddle).Half(58);

    DecodeResult result = Decode(signal);
    const std::vector<Event> expected = {
        M(relaxedOne + 24, OutOfProfileMarker),
        M(relaxedZero + 42, OutOfProfileMarker),
        F(packetStart, preambleEnd, 14, FrameKind::Preamble),
        M(startMiddle, StartBitMarker),
        F(startEnd + 1, byteEnd, 0x00, FrameKind::Checksum),
        M(endMiddle, PacketEndMarker),
    };
    EXPECT_EQ(result.Events(), expected);
}

// The check box is read when a run starts: unchecking it mid-run changes
// nothing until the next run.
TEST(Packets, StrictFlagIsReadOncePerRun) {
    DccSignal signal(OneMHz);
    signal.Packet(12, {0x01, 0x01});
    const std::size_t firstEdges = signal.Edges().size();
    signal.Packet(12, {0x02, 0x02});

    auto session = NewSession();
    ConfigureSession(*session, Strict);
    auto capture = std::make_shared<hostside::Capture>(OneMHz, BitHigh);
    capture->AppendEdges(signal.Edges().data(), firstEdges);
    session->SetSampleRate(OneMHz);
    session->AttachCapture(DataChannel(), capture);
    session->Start();
    // Wait until the first packet is decoded: the run is set up by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session->FrameCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(session->FrameCount(), 3u);

    ConfigureSession(*session, Standard);
    capture->AppendEdges(signal.Edges().data() + firstEdges, signal.Edges().size() - firstEdges);
    capture->ExtendTo(signal.Here() + 1);
    capture->Complete();
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(60)));
    std::vector<Frame> frames = session->Frames();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].frameFlags, FrameErrorFlag);
    EXPECT_EQ(frames[3].frameFlags, FrameErrorFlag);

    session->Start();  // the next run takes the standard profile
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(60)));
    frames = session->Frames();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].frameFlags, 0);
    EXPECT_EQ(frames[3].frameFlags, 0);
}

}  // namespace
