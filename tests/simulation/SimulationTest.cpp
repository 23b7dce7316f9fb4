// The simulated DCC signal: the waveform the plug-in generates through the
// host's GenerateSimulationData, the host face that turns it into a capture,
// and what the real decoder makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "hostside/HostError.h"
#include "hostside/SimulatedCapture.h"
#include "hostside/SimulationAccess.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"

namespace {

constexpr U32 OneMegahertz = 1'000'000;
constexpr U64 CycleAtOneMegahertz = 39'195;

// Where the interesting items of one reference cycle lie, noted while the
// cycle is built.
struct CycleMarks {
    U64 preambleCStart = 0, preambleCEnd = 0;  // C's 12-bit preamble frame
    U64 checksumDStart = 0, checksumDEnd = 0;  // D's wrong checksum frame
    U64 half56Open = 0, half56To60 = 0;        // E: one bit of 56 and 60 us
    U64 half86Open = 0;                        // E: zero half of 86 us
    U64 half66Open = 0, half66To61 = 0;        // E: one bit of 66 and 61 us
};

// One cycle written out from the tables of the test signal, independently of
// the simulator: A, B, C, the short run of ones, D and E, each packet followed
// by the long gap of eight zero halves. Edges close each half-bit, the first
// half-bit running from sample 0.
DccSignal ReferenceCycle(U32 rate, CycleMarks& at) {
    DccSignal s(rate);
    const U64 gap = 8 * s.SamplesFor(100);
    s.Packet(14, {0x37, 0x74, 0x43}).HalfInSamples(gap);
    s.Packet(14, {0xB5, 0xC9, 0xE6, 0x4A, 0x21, 0xF1}).HalfInSamples(gap);
    at.preambleCStart = s.Here() + 1;
    s.Ones(12).Mark(at.preambleCEnd);
    s.Zero().Byte(0x37).Zero().Byte(0x74).Zero().Byte(0x43).One().HalfInSamples(gap);
    s.Ones(2).Half(100);
    s.Ones(14).Zero().Byte(0x37).Zero().Byte(0x74).Zero();
    at.checksumDStart = s.Here() + 1;
    s.Byte(0x53).Mark(at.checksumDEnd).One().HalfInSamples(gap);
    // E: 0x37 = 0011 0111 with bit 2 sent as 56, 60 us.
    s.Ones(14).Zero();
    s.Zero().Zero().One().One().Zero().Mark(at.half56Open).Half(56).Mark(at.half56To60).Half(60);
    s.One().One();
    // 0x74 = 0111 0100 with bit 7 as 100, 86; bit 4 as 66, 61; bit 1 as 100, 230.
    s.Zero();
    s.Half(100).Mark(at.half86Open).Half(86).One().One();
    s.Mark(at.half66Open).Half(66).Mark(at.half66To61).Half(61);
    s.Zero().One().Halves({100, 230}).Zero();
    s.Zero().Byte(0x43).One().HalfInSamples(gap);
    return s;
}

std::vector<U64> ReferenceEdges(U32 rate, unsigned cycles) {
    CycleMarks unused;
    const DccSignal cycle = ReferenceCycle(rate, unused);
    const U64 length = cycle.Here();
    std::vector<U64> edges;
    for (unsigned k = 0; k < cycles; ++k) {
        for (U64 edge : cycle.Edges()) edges.push_back(k * length + edge);
    }
    return edges;
}

struct Generated {
    U64 currentSample;
    std::vector<U64> edges;
    BitState initialLevel;
    U32 channels;
};

// Asks the session's analyzer for data up to target (at the host rate given)
// and takes what the descriptor recorded.
Generated Generate(hostside::AnalyzerSession& session, U64 target, U32 hostRate) {
    const auto channels = session.GenerateSimulation(target, hostRate);
    Generated out{0, {}, BitLow, static_cast<U32>(channels.size())};
    if (channels.empty()) return out;
    SimulationAccess::TakeEdges(*channels.front(), out.edges);
    out.currentSample = SimulationAccess::CurrentSampleOf(*channels.front());
    out.initialLevel = SimulationAccess::InitialLevelOf(*channels.front());
    return out;
}

std::unique_ptr<hostside::AnalyzerSession> SessionSimulatingAt(U32 rate) {
    auto session = NewSession();
    ConfigureSession(*session, false);
    session->SetSimulationSampleRate(rate);
    return session;
}

// ---------------------------------------------------------------------------
// The waveform
// ---------------------------------------------------------------------------

TEST(SimulatedWaveform, OneCycleHasTheLengthOfItsWidths) {
    struct Case {
        U32 rate;
        U64 cycle;
    };
    // 292 O + 175 Z + 5 * 8Z + W(56) + W(60) + 2 W(100) + W(86) + W(66) + W(61) + W(230).
    // At 1.5 MHz: 292*87 + 175*150 + 5*1200 + 84 + 90 + 300 + 129 + 99 + 91 + 345.
    for (const Case c : {Case{OneMegahertz, CycleAtOneMegahertz}, Case{999'999, 38'680},
                         Case{1'500'000, 58'792}}) {
        SCOPED_TRACE(c.rate);
        auto session = SessionSimulatingAt(c.rate);
        const Generated g = Generate(*session, 1, c.rate);
        EXPECT_EQ(g.channels, 1U);
        EXPECT_EQ(g.currentSample, c.cycle);
    }
}

TEST(SimulatedWaveform, HalfBitsAreThoseOfTheCycleTables) {
    for (U32 rate : {OneMegahertz, 999'999U, 1'500'000U}) {
        SCOPED_TRACE(rate);
        auto session = SessionSimulatingAt(rate);
        const Generated g = Generate(*session, 1, rate);
        std::vector<U64> expected = ReferenceEdges(rate, 1);
        // The cycle's closing edge is the next cycle's opening transition.
        expected.pop_back();
        EXPECT_EQ(g.edges, expected);
        // The channel starts high and its first transition comes before any
        // sample: it is low from sample 0 and has 479 edges a cycle.
        EXPECT_EQ(g.initialLevel, BitLow);
        EXPECT_EQ(g.edges.size(), 479U);
    }
}

TEST(SimulatedWaveform, RepeatedCallsContinueTheChannelWithoutSettingUpAgain) {
    auto session = SessionSimulatingAt(OneMegahertz);
    Generated first = Generate(*session, 1, OneMegahertz);
    ASSERT_EQ(first.currentSample, CycleAtOneMegahertz);

    // A new simulation rate and a new channel are not taken up once set up.
    session->SetSimulationSampleRate(2'000'000);
    session->SetChannelControl(0, Channel(0, 5, DigitalChannel));
    session->ApplySettings();

    // Not above the current sample: nothing appended, the channel still handed back.
    const Generated none = Generate(*session, CycleAtOneMegahertz, OneMegahertz);
    EXPECT_EQ(none.channels, 1U);
    EXPECT_EQ(none.currentSample, CycleAtOneMegahertz);
    EXPECT_TRUE(none.edges.empty());

    // Two more cycles, continuing the first with the same widths at 1 MHz.
    const Generated more = Generate(*session, 3 * CycleAtOneMegahertz, OneMegahertz);
    EXPECT_EQ(more.currentSample, 3 * CycleAtOneMegahertz);
    std::vector<U64> all = first.edges;
    all.insert(all.end(), more.edges.begin(), more.edges.end());
    std::vector<U64> expected = ReferenceEdges(OneMegahertz, 3);
    expected.pop_back();
    EXPECT_EQ(all, expected);

    const auto channels = session->GenerateSimulation(0, OneMegahertz);
    ASSERT_EQ(channels.size(), 1U);
    EXPECT_EQ(SimulationAccess::SampleRateOf(*channels.front()), OneMegahertz);
    EXPECT_EQ(SimulationAccess::ChannelOf(*channels.front()), DataChannel());
}

TEST(SimulatedWaveform, TargetsAppendWholeCyclesUntilPassed) {
    struct Case {
        U64 target;
        U32 hostRate;
        U64 reached;
    };
    const U64 c = CycleAtOneMegahertz;
    const Case cases[] = {
        {0, OneMegahertz, 0},              // nothing asked for
        {1, OneMegahertz, c},              // inside the first cycle: all of it
        {c, OneMegahertz, c},              // exactly one cycle
        {c + 1, OneMegahertz, 2 * c},      // one sample into the second
        {2 * c - 1, OneMegahertz, 2 * c},  // its last sample
        {4 * c, 2'000'000, 2 * c},         // a host target at twice the rate
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        auto session = SessionSimulatingAt(OneMegahertz);
        const Generated g = Generate(*session, k.target, k.hostRate);
        EXPECT_EQ(g.channels, 1U);
        EXPECT_EQ(g.currentSample, k.reached);
    }
}

TEST(SimulatedWaveform, RatesWhereEveryWidthTruncatesToZeroAppendNothing) {
    // Below 4,348 Hz even W(230) is 0 samples: a cycle would not move the
    // channel on. At 4,348 Hz only W(230) is 1 sample, so a cycle is 1 sample.
    struct Case {
        U32 rate;
        U64 reached;
    };
    for (const Case c : {Case{1, 0}, Case{4'000, 0}, Case{4'347, 0}, Case{4'348, 20}}) {
        SCOPED_TRACE(c.rate);
        auto session = SessionSimulatingAt(c.rate);
        const Generated g = Generate(*session, 20, c.rate);
        EXPECT_EQ(g.channels, 1U);
        EXPECT_EQ(g.currentSample, c.reached);
    }
}

// ---------------------------------------------------------------------------
// The host face
// ---------------------------------------------------------------------------

TEST(SimulatedCapture, CaptureHoldsTheWaveformCutAtTheLengthAskedFor) {
    const U64 length = 2 * CycleAtOneMegahertz + 1'000;
    auto session = SessionSimulatingAt(OneMegahertz);
    const auto capture = hostside::SimulatedCapture::Simulate(*session, OneMegahertz, length);

    EXPECT_EQ(capture->SampleRate(), OneMegahertz);
    EXPECT_EQ(capture->InitialLevel(), BitLow);
    EXPECT_EQ(capture->TotalSamples(), length);
    EXPECT_TRUE(capture->IsComplete());
    std::vector<U64> expected = ReferenceEdges(OneMegahertz, 3);
    expected.erase(std::lower_bound(expected.begin(), expected.end(), length), expected.end());
    std::vector<U64> edges;
    for (U64 i = 0; i < capture->EdgeCount(); ++i) edges.push_back(capture->Edge(i));
    EXPECT_EQ(edges, expected);
}

TEST(SimulatedCapture, IncrementsStreamTheSameEdges) {
    const U64 length = 5 * CycleAtOneMegahertz + 17;
    auto whole = SessionSimulatingAt(OneMegahertz);
    const auto reference = hostside::SimulatedCapture::Simulate(*whole, OneMegahertz, length);

    auto session = SessionSimulatingAt(OneMegahertz);
    hostside::SimulatedCapture simulated(*session, OneMegahertz, length);
    std::vector<U64> streamed(simulated.GetCapture()->EdgeCount());
    for (U64 i = 0; i < streamed.size(); ++i) streamed[i] = simulated.GetCapture()->Edge(i);
    for (U64 target = 0; !simulated.Done();) {
        target += 7'000;  // smaller than a cycle: some calls append nothing
        if (target >= length) {
            simulated.Finish();
            break;
        }
        const std::vector<U64>& fresh = simulated.GenerateTo(target);
        streamed.insert(streamed.end(), fresh.begin(), fresh.end());
        EXPECT_LE(simulated.Generated(), length);
    }
    for (U64 i = streamed.size(); i < simulated.GetCapture()->EdgeCount(); ++i) {
        streamed.push_back(simulated.GetCapture()->Edge(i));
    }
    ASSERT_EQ(streamed.size(), reference->EdgeCount());
    for (U64 i = 0; i < streamed.size(); ++i) ASSERT_EQ(streamed[i], reference->Edge(i)) << i;
    EXPECT_EQ(simulated.GetCapture()->TotalSamples(), length);
}

TEST(SimulatedCapture, EdgesHandedOutArriveWholeAndAreNotKept) {
    const U64 length = 3 * CycleAtOneMegahertz + 123;
    auto whole = SessionSimulatingAt(OneMegahertz);
    const auto reference = hostside::SimulatedCapture::Simulate(*whole, OneMegahertz, length);

    auto session = SessionSimulatingAt(OneMegahertz);
    hostside::SimulatedCapture simulated(*session, OneMegahertz, length,
                                         hostside::SimulatedCapture::Edges::HandedOut);
    std::vector<U64> streamed;
    for (U64 target = 10'000; target < length; target += 10'000) {
        const std::vector<U64>& fresh = simulated.GenerateTo(target);
        streamed.insert(streamed.end(), fresh.begin(), fresh.end());
    }
    const std::vector<U64>& last = simulated.Finish();
    streamed.insert(streamed.end(), last.begin(), last.end());

    ASSERT_EQ(streamed.size(), reference->EdgeCount());
    for (U64 i = 0; i < streamed.size(); ++i) ASSERT_EQ(streamed[i], reference->Edge(i)) << i;
    EXPECT_EQ(simulated.GetCapture()->EdgeCount(), 0u);
    EXPECT_EQ(simulated.GetCapture()->TotalSamples(), length);
    EXPECT_EQ(simulated.InitialLevel(), reference->InitialLevel());
}

TEST(SimulatedCapture, RateWithoutAnyWidthIsRefusedWithAMessage) {
    auto session = SessionSimulatingAt(4'000);
    try {
        hostside::SimulatedCapture simulated(*session, 4'000, 1'000'000);
        FAIL() << "a signal that cannot advance was accepted";
    } catch (const hostside::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("4000 Hz"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("1000000 Hz or more"), std::string::npos)
            << error.what();
    }
}

// ---------------------------------------------------------------------------
// Decoded end to end
// ---------------------------------------------------------------------------

struct FrameItem {
    U64 kind;
    U64 value;
    U8 flags;
    bool operator==(const FrameItem&) const = default;
};

void PrintTo(const FrameItem& f, std::ostream* os) {
    *os << "{kind " << f.kind << ", 0x" << std::hex << f.value << std::dec << ", flags "
        << int(f.flags) << "}";
}

constexpr U64 P = 0, D = 1, C = 2;
constexpr U8 E = 0x80;

// The 23 frames of one cycle, in order.
std::vector<FrameItem> CycleFrames(bool strict) {
    return {
        {P, 14, 0},
        {D, 0x37, 0},  // A
        {D, 0x74, 0},
        {C, 0x43, 0},  //
        {P, 14, 0},
        {D, 0xB5, 0},
        {D, 0xC9, 0},
        {D, 0xE6, 0},  // B
        {D, 0x4A, 0},
        {D, 0x21, 0},
        {C, 0xF1, 0},  //
        {P, 12, strict ? E : U8{0}},
        {D, 0x37, 0},
        {D, 0x74, 0},
        {C, 0x43, 0},  // C
        {P, 14, 0},
        {D, 0x37, 0},
        {D, 0x74, 0},
        {C, 0x4353, E},  // D
        {P, 14, 0},
        {D, 0x37, 0},
        {D, 0x74, 0},
        {C, 0x43, 0},  // E
    };
}

struct CycleItems {
    std::vector<FrameItem> frames;
    std::map<MarkerType, std::vector<U64>> markers;  // samples relative to the cycle start
};

std::vector<CycleItems> SplitIntoCycles(const DecodeResult& r, U64 cycle, unsigned cycles) {
    std::vector<CycleItems> out(cycles);
    for (const Frame& f : r.frames) {
        const U64 k = f.startSample / cycle;
        if (k < cycles) out[k].frames.push_back({f.frameKind, f.dataValue, f.frameFlags});
    }
    for (const auto& m : r.markers) {
        const U64 k = m.sample / cycle;
        if (k < cycles) out[k].markers[m.type].push_back(m.sample - k * cycle);
    }
    return out;
}

// Every cycle yields the same items, the first included. The first cycle
// starts at sample 0 with packet A's first one half-bit, which the cursor
// measures from sample 0 to the first edge; the decoder begins in state 0,
// so A's 28 one half-bits are all counted and its preamble frame (14 bits)
// starts at sample 1. Later cycles meet the same: the 800 us gap after E is a
// zero half-bit that state 0 ignores, and the next cycle's A starts afresh.
// The last cycle is whole as well: only its closing gap lacks an end edge,
// and a gap yields nothing.
TEST(SimulatedSignalDecoded, EveryCycleYieldsTheListedFramesAndMarkers) {
    constexpr unsigned Cycles = 4;
    const U64 c = CycleAtOneMegahertz;
    CycleMarks at;
    ReferenceCycle(OneMegahertz, at);

    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "standard");
        auto session = NewSession();
        ConfigureSession(*session, strict);
        hostside::SimulatedCapture simulated(*session, OneMegahertz, Cycles * c);
        simulated.Finish();
        ASSERT_EQ(simulated.SignalChannel(), DataChannel());
        RunUntilIdle(*session, simulated.GetCapture());
        const DecodeResult r = Collect(std::move(session));

        const std::vector<CycleItems> items = SplitIntoCycles(r, c, Cycles);
        for (unsigned k = 0; k < Cycles; ++k) {
            SCOPED_TRACE(k);
            const CycleItems& cycle = items[k];
            EXPECT_EQ(cycle.frames, CycleFrames(strict));
            auto markers = [&](MarkerType type) {
                const auto it = cycle.markers.find(type);
                return it == cycle.markers.end() ? std::vector<U64>{} : it->second;
            };
            EXPECT_EQ(markers(11).size(), 18U);
            EXPECT_EQ(markers(10).size(), 5U);
            // Only relaxed windows take the 86 us zero half and the 66 us one half.
            EXPECT_EQ(markers(3),
                      (std::vector<U64>{at.half86Open + 86 / 2, at.half66Open + 66 / 2}));
            std::vector<U64> errors{(at.checksumDStart + at.checksumDEnd) / 2};
            std::vector<U64> bitTiming;
            if (strict) {
                errors.insert(errors.begin(), (at.preambleCStart + at.preambleCEnd) / 2);
                bitTiming = {at.half56To60, at.half66To61};  // skews of 4 and 5 us
            }
            EXPECT_EQ(markers(9), errors);
            EXPECT_EQ(markers(7), bitTiming);
            EXPECT_EQ(cycle.markers.size(), strict ? 5U : 4U);  // no other marker type
            // The same items at the same places as the first cycle.
            EXPECT_EQ(cycle.markers, items[0].markers);
        }
        EXPECT_EQ(r.frames.size(), Cycles * 23U);
    }
}

}  // namespace
