#include "simulation/RailsnoopSimulator.h"

#include <array>
#include <span>

#include "analyzer/AnalyzerHelpers.h"
#include "decoder/MicrosecondsToSamples.h"
#include "settings/RailsnoopSettings.h"

namespace {

// ---------------------------------------------------------------------------
// The test cycle as data: five packets and a short run of ones, then the four
// bits of packet E that are sent at off-nominal widths. The cycle is expanded
// at compile time into its 480 half-bits; Generate only maps each half-bit to
// a width in samples.
// ---------------------------------------------------------------------------

// How wide a half-bit is: a nominal one half, a nominal zero half, the long
// gap after a packet (eight zero halves), or a stated number of microseconds.
enum class Width : U8 { One, Zero, Long, Micros };

struct HalfBit {
    Width width = Width::One;
    U16 micros = 0;  // Width::Micros only
};

enum class SegmentKind : U8 { Packet, OneRun };

struct Segment {
    SegmentKind kind;
    U32 oneBits;  // preamble bits of a packet, or the length of a run of ones
    std::span<const U8> bytes;
};

// A bit of a packet sent as two given half-bits instead of its nominal ones.
struct ReplacedBit {
    U32 segment;    // index into CycleSegments
    U32 byteIndex;  // 0 = first byte of the packet
    U32 bitNumber;  // 7 = most significant, sent first
    U16 firstMicros;
    U16 secondMicros;
};

constexpr U8 PacketA[] = {0x37, 0x74, 0x43};
constexpr U8 PacketB[] = {0xB5, 0xC9, 0xE6, 0x4A, 0x21, 0xF1};
constexpr U8 PacketC[] = {0x37, 0x74, 0x43};
constexpr U8 PacketD[] = {0x37, 0x74, 0x53};  // error-detection byte should be 0x43
constexpr U8 PacketE[] = {0x37, 0x74, 0x43};

constexpr U32 SegmentE = 5;

constexpr Segment CycleSegments[] = {
    {SegmentKind::Packet, 14, PacketA}, {SegmentKind::Packet, 14, PacketB},
    {SegmentKind::Packet, 12, PacketC},  // preamble too short for strict timing
    {SegmentKind::OneRun, 2, {}},        // two one bits closed by a lone zero half
    {SegmentKind::Packet, 14, PacketD}, {SegmentKind::Packet, 14, PacketE},
};

constexpr ReplacedBit ReplacedBits[] = {
    {SegmentE, 0, 2, 56, 60},    // one bit, skew 4 us: only strict timing objects
    {SegmentE, 1, 7, 100, 86},   // zero bit, second half only in the relaxed window
    {SegmentE, 1, 4, 66, 61},    // one bit, first half only relaxed, skew 5 us
    {SegmentE, 1, 1, 100, 230},  // zero bit with a stretched second half
};

constexpr std::size_t CycleHalfBits = 480;
constexpr U64 LongGapZeroHalves = 8;

// Appends half-bits to the cycle while it is expanded.
class CycleBuilder {
public:
    constexpr void Half(HalfBit half) { cycle.at(count++) = half; }
    constexpr void OneBit() { Half({Width::One}), Half({Width::One}); }
    constexpr void ZeroBit() { Half({Width::Zero}), Half({Width::Zero}); }

    constexpr void Byte(U32 segment, U32 byteIndex, U8 value) {
        for (U32 bit = 8; bit-- > 0;) {
            if (const ReplacedBit* replaced = Replacement(segment, byteIndex, bit)) {
                Half({Width::Micros, replaced->firstMicros});
                Half({Width::Micros, replaced->secondMicros});
            } else if ((value >> bit) & 1U) {
                OneBit();
            } else {
                ZeroBit();
            }
        }
    }

    // Preamble, packet start bit, the bytes separated by data byte start
    // bits, the packet end bit, and the long gap before the next preamble.
    constexpr void Packet(U32 segment, const Segment& packet) {
        for (U32 i = 0; i < packet.oneBits; ++i) OneBit();
        ZeroBit();
        for (U32 i = 0; i < packet.bytes.size(); ++i) {
            if (i > 0) ZeroBit();
            Byte(segment, i, packet.bytes[i]);
        }
        OneBit();
        Half({Width::Long});
    }

    constexpr void OneRun(const Segment& run) {
        for (U32 i = 0; i < run.oneBits; ++i) OneBit();
        Half({Width::Zero});
    }

    std::array<HalfBit, CycleHalfBits> cycle{};
    std::size_t count = 0;

private:
    static constexpr const ReplacedBit* Replacement(U32 segment, U32 byteIndex, U32 bit) {
        for (const ReplacedBit& replaced : ReplacedBits) {
            if (replaced.segment == segment && replaced.byteIndex == byteIndex &&
                replaced.bitNumber == bit) {
                return &replaced;
            }
        }
        return nullptr;
    }
};

constexpr CycleBuilder ExpandCycle() {
    CycleBuilder builder;
    for (U32 segment = 0; segment < std::size(CycleSegments); ++segment) {
        const Segment& s = CycleSegments[segment];
        if (s.kind == SegmentKind::Packet) {
            builder.Packet(segment, s);
        } else {
            builder.OneRun(s);
        }
    }
    return builder;
}

constexpr CycleBuilder Expanded = ExpandCycle();
constexpr std::array<HalfBit, CycleHalfBits> Cycle = Expanded.cycle;

constexpr std::size_t CountOf(Width width) {
    std::size_t n = 0;
    for (const HalfBit& half : Cycle) n += half.width == width ? 1 : 0;
    return n;
}

// An even number of half-bits brings the level back to the initial one, so
// every cycle starts alike; the counts are those of the cycle's tables.
static_assert(Expanded.count == CycleHalfBits);
static_assert(CycleHalfBits % 2 == 0);
static_assert(CountOf(Width::One) == 292);
static_assert(CountOf(Width::Zero) == 175);
static_assert(CountOf(Width::Long) == 5);
static_assert(CountOf(Width::Micros) == 8);

// The simulator's widths in samples, fixed by Setup.
struct SampleWidths {
    U32 rate;
    U64 zeroHalf;
    U64 oneHalf;

    constexpr U64 Of(const HalfBit& half) const {
        switch (half.width) {
            case Width::One:
                return oneHalf;
            case Width::Zero:
                return zeroHalf;
            case Width::Long:
                return LongGapZeroHalves * zeroHalf;
            case Width::Micros:
                return decoder::MicrosecondsToSamples(rate, half.micros);
        }
        return 0;
    }

    constexpr U64 CycleLength() const {
        U64 total = 0;
        for (const HalfBit& half : Cycle) total += Of(half);
        return total;
    }
};

// Each half-bit opens with an edge and lasts its width; 480 of them return
// the level to where the cycle began.
void AppendCycle(SimulationChannelDescriptor& descriptor, const SampleWidths& widths) {
    for (const HalfBit& half : Cycle) {
        descriptor.Transition();
        descriptor.Advance(static_cast<U32>(widths.Of(half)));
    }
}

static_assert(SampleWidths{1'000'000, 100, 58}.CycleLength() == 39'195);
static_assert(SampleWidths{999'999, 99, 57}.CycleLength() == 38'680);

}  // namespace

void RailsnoopSimulator::Setup(U32 simulationSampleRate, RailsnoopSettings* analyzerSettings) {
    simulationSampleRateHz = simulationSampleRate;
    settings = analyzerSettings;
    descriptor.SetChannel(settings->dataChannel);
    descriptor.SetSampleRate(simulationSampleRateHz);
    descriptor.SetInitialBitState(BitHigh);
    zeroHalfWidth = decoder::MicrosecondsToSamples(simulationSampleRateHz, 100);
    oneHalfWidth = decoder::MicrosecondsToSamples(simulationSampleRateHz, 58);
}

U32 RailsnoopSimulator::Generate(U64 targetSample, U32 sampleRate,
                                 SimulationChannelDescriptor** simulationChannels) {
    const U64 adjustedTarget = AnalyzerHelpers::AdjustSimulationTargetSample(
        targetSample, sampleRate, simulationSampleRateHz);
    const SampleWidths widths{simulationSampleRateHz, zeroHalfWidth, oneHalfWidth};
    // Below about 4,348 samples per second every width truncates to zero: a
    // cycle would not move the channel on and the loop would never reach the
    // target, so nothing is appended at all.
    if (widths.CycleLength() > 0) {
        while (descriptor.GetCurrentSampleNumber() < adjustedTarget) {
            AppendCycle(descriptor, widths);
        }
    }
    *simulationChannels = &descriptor;
    return 1;
}
