// Measures the timing of a DCC signal from its edges, in one pass and in
// memory that does not grow with the capture: half-bit widths by the class
// the plug-in's decoder reads them in, bit skews, preambles, packet rate and
// gaps, packets to one address close together, RailCom cutouts after end
// bits, glitches, the lead-in before the first complete preamble, and every
// standard's rules checked on all of it.
//
//   TimingAnalyzer timing(rate);
//   timing.Feed(edges, count);   // as often as edges come, in order
//   timing.Finish(totalSamples);
//   timing.One().stats.Mean() ...
//
// Feed allocates nothing and takes no lock. The first interval (sample 0 to
// the first edge) is only part of whatever came before the capture began:
// it is never a glitch, and a preamble starting in it is not complete.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "timing/Compliance.h"
#include "timing/CutoutWatch.h"
#include "timing/DecoderWindows.h"
#include "timing/FaultLog.h"
#include "timing/PacketStructure.h"
#include "timing/SampleClock.h"
#include "timing/WidthStats.h"

namespace timing {

struct Glitch {
    std::uint64_t sample;  // where the pulse begins
    std::uint64_t width;   // samples
};

// Where every glitch found goes, as it is found (on the measuring thread).
class GlitchLog {
public:
    virtual ~GlitchLog() = default;
    virtual void Add(const Glitch& glitch) = 0;
};

class TimingAnalyzer {
public:
    static constexpr std::size_t GlitchesListed = 20;
    static constexpr std::uint64_t GlitchBelowUs = 20;
    static constexpr std::uint64_t StretchedAboveUs = 119;
    static constexpr std::uint64_t SameAddressUnderUs = 5'000;
    static constexpr std::size_t PreambleLengths = 256;  // longer ones share the last count

    explicit TimingAnalyzer(std::uint32_t sampleRateHz);
    // Read as another of the plug-in's profiles does (the strict one, for the
    // numbers on the faults of a strict decode).
    TimingAnalyzer(std::uint32_t sampleRateHz, const DecoderWindows& profile);

    void Feed(const std::uint64_t* edges, std::size_t count);
    // Measures each place the plug-in will mark a fault into log (set before Feed).
    void SetFaultLog(FaultLog* faultLog) { log = faultLog; }
    // Reads only what the fault log needs (set before Feed): the packets'
    // structure, the cutouts and the lead-in. The statistics, the rules and
    // the counts of half-bits, bits, preambles and gaps stay empty: for a run
    // that shows the numbers at its faults and no timing.
    void MeasureFaultsOnly() { statistics = false; }
    // The capture holds totalSamples samples and no more edges come.
    void Finish(std::uint64_t totalSamples);

    const SampleClock& Clock() const { return clock; }
    std::uint64_t TotalSamples() const { return totalSamples; }
    std::uint64_t Edges() const { return edgeCount; }

    // Half-bits of every packet after the lead-in, by the decoder's class;
    // zero half-bits over StretchedAboveUs apart.
    const WidthStats& One() const { return one; }
    const WidthStats& Zero() const { return zero; }
    const WidthStats& StretchedZero() const { return stretchedZero; }
    // Half-bits inside packets the decoder could class neither way.
    std::uint64_t Unclassed() const { return unclassed; }
    const SkewStats& OneSkew() const { return oneSkew; }
    const SkewStats& ZeroSkew() const { return zeroSkew; }

    const RunningStats& PreambleBits() const { return preambleBits; }
    const std::array<std::uint64_t, PreambleLengths>& PreambleCounts() const {
        return preambleCounts;
    }
    // Preambles whose count of one half-bits is odd (the decoder rounds down).
    std::uint64_t OddPreambles() const { return oddPreambles; }
    // Preambles right after a RailCom cutout: the bits seen after it (as the
    // decoder counts them, among PreambleBits too), and the time from the end
    // bit before the cutout to the start bit, which the standards judge.
    const RunningStats& PreambleBitsAfterCutout() const { return cutoutPreambleBits; }
    const RunningStats& PreambleTimeAfterCutout() const { return cutoutPreambleTime; }

    // Packets read from preamble to end bit, broken off, or cut off by the
    // capture's end; and the half-bits of each kind.
    std::uint64_t Packets() const { return packets; }
    std::uint64_t BrokenPackets() const { return brokenPackets; }
    std::uint64_t UnfinishedPackets() const { return unfinishedPackets; }
    std::uint64_t HalfBitsInPackets() const { return halfBitsComplete; }
    std::uint64_t HalfBitsInBrokenPackets() const { return halfBitsBroken; }
    // From an end bit to the next packet's start bit.
    const RunningStats& Gaps() const { return gaps; }
    std::uint64_t SameAddressUnder5ms() const { return sameAddressClose; }

    std::uint64_t Cutouts() const { return cutoutWatch.Count(); }
    // Only where the signal shows the cutout's start (a short stub after the end bit).
    const WidthStats& CutoutStart() const { return cutoutWatch.Start(); }
    const WidthStats& CutoutEnd() const { return cutoutWatch.End(); }
    const CutoutSpan& LastCutout() const { return cutoutWatch.Last(); }

    std::uint64_t GlitchCount() const { return glitchCount; }
    std::uint64_t WidestGlitch() const { return widestGlitch; }
    std::vector<Glitch> FirstGlitches() const;
    // The latest one found (meaningful once GlitchCount() > 0).
    const Glitch& LastGlitch() const { return lastGlitch; }
    // Keeps every cutout found from here on and hands on every glitch (set
    // before Feed), for a picture that marks them all; null keeps none.
    void KeepEvents(std::vector<CutoutSpan>* cutoutLog, GlitchLog* glitchLog) {
        cutoutWatch.Keep(cutoutLog);
        glitchesKept = glitchLog;
    }

    // Samples before the first complete preamble (all of them when none).
    std::uint64_t LeadInSamples() const;
    std::uint64_t LeadInHalfBits() const { return leadInDone ? leadInHalfBits : intervals; }
    std::uint64_t LeadInPackets() const { return leadInPackets; }
    bool LeadInEnded() const { return leadInDone; }

    // Every rule of StandardRules(), in that order.
    std::vector<RuleTally> Compliance() const;

private:
    static constexpr std::size_t RunRing = 512;  // preamble half-bits kept for pairing

    // Per edge: inlined into Feed (and the per-half-bit parts into it), the
    // rare paths left out of line.
    [[gnu::always_inline]] inline void OnInterval(std::uint64_t width, std::uint64_t open,
                                                  std::uint64_t close);
    [[gnu::always_inline]] inline bool MayBeMarked(PacketStructure::Step step) const;
    void LogFaults(PacketStructure::Step step, std::uint64_t width, std::uint64_t open,
                   bool artefact);
    [[gnu::always_inline]] inline void OnRun(PacketStructure::Step step, std::uint64_t width,
                                             std::uint64_t open, bool artefact);
    void CommitRun();
    void PairPreamble();
    void EndAttempt(bool complete, std::uint64_t close);
    [[gnu::always_inline]] inline void AddHalf(HalfClass halfClass, std::uint64_t width,
                                               std::uint64_t at);
    void AddUnclassed(std::uint64_t width, std::uint64_t at);
    [[gnu::always_inline]] inline void AddBit(bool isOne, std::uint64_t first, std::uint64_t second,
                                              std::uint64_t at);
    void AddPreamble(std::uint32_t bits);
    void OnPacketDone(std::uint64_t close);
    void RecordGlitch(std::uint64_t open, std::uint64_t width);
    void CheckCutout();
    void CountPreambles(RuleTally& tally) const;
    [[gnu::always_inline]] inline void Check(RuleSubject subject, std::uint64_t value,
                                             std::uint64_t at);
    [[gnu::always_inline]] inline void CheckZeroBit(std::uint64_t length, std::uint64_t at);
    void CountZeroBitOutside(std::uint64_t length);
    void FromZeroBits(RuleTally& tally) const;
    std::int64_t DistanceToWindows(std::uint64_t width) const;
    bool RunIsComplete() const;
    bool PreambleFollowsCutout() const;

    SampleClock clock;
    DecoderWindows windows;
    FaultLog* log = nullptr;
    bool statistics = true;  // false: the fault log's needs only
    PacketStructure structure;
    std::uint64_t glitchBelow;
    std::uint64_t stretchedAbove;
    std::uint64_t sameAddressUnder;

    // Position.
    std::uint64_t previousEdge = 0;
    std::uint64_t edgeCount = 0;
    std::uint64_t intervals = 0;  // intervals seen, the first one partial
    std::uint64_t firstWidth = 0;
    std::uint64_t totalSamples = 0;

    // The run of one half-bits that may become a preamble.
    std::array<std::uint64_t, RunRing> runWidth{};
    std::array<std::uint64_t, RunRing> runAt{};
    std::uint64_t runHeld = 0;
    std::uint64_t runStart = 0;
    std::uint64_t runStartInterval = 0;
    bool runCommitted = false;
    // The packet being read: counted (after the lead-in) or part of the lead-in.
    bool inAttempt = false;
    bool inLeadInPacket = false;
    std::uint64_t attemptHalves = 0;
    std::uint64_t startBitAt = 0;

    WidthStats one;
    WidthStats zero;
    WidthStats stretchedZero;
    std::uint64_t unclassed = 0;
    SkewStats oneSkew;
    SkewStats zeroSkew;
    RunningStats preambleBits;
    std::array<std::uint64_t, PreambleLengths> preambleCounts{};
    // As the standards count them for their rules: a preamble that follows an
    // end bit straight away may count that end bit as its first bit.
    RunningStats ruledPreambleBits;
    std::array<std::uint64_t, PreambleLengths> ruledPreambleCounts{};
    std::uint64_t oddPreambles = 0;
    // After a cutout, by the bits seen; each rule adds what the cutout counts for.
    RunningStats cutoutPreambleBits;
    std::array<std::uint64_t, PreambleLengths> cutoutPreambleCounts{};
    RunningStats cutoutPreambleTime;

    std::uint64_t packets = 0;
    std::uint64_t brokenPackets = 0;
    std::uint64_t unfinishedPackets = 0;
    std::uint64_t halfBitsComplete = 0;
    std::uint64_t halfBitsBroken = 0;
    RunningStats gaps;
    bool havePreviousEnd = false;
    std::uint64_t previousEnd = 0;
    std::vector<std::uint64_t> lastEndByAddress;  // sized once; 0: none yet
    std::uint64_t sameAddressClose = 0;

    std::uint64_t endBitClose = 0;  // the last end bit's closing edge
    CutoutWatch cutoutWatch;

    GlitchLog* glitchesKept = nullptr;
    std::array<Glitch, GlitchesListed> glitches{};
    std::uint64_t glitchCount = 0;
    std::uint64_t widestGlitch = 0;
    Glitch lastGlitch{};

    bool leadInDone = false;
    std::uint64_t leadInSamples = 0;
    std::uint64_t leadInHalfBits = 0;
    std::uint64_t leadInPackets = 0;

    // The rules of each subject side by side. Those on half-bits, one bits,
    // zero bits and preambles are counted from the statistics when asked for;
    // the rest as their values come.
    std::array<std::vector<RuleTally>, 8> rulesBySubject;
    // Zero bits: a rule's worst value is the shortest or the longest (the
    // first seen of each), so a bit inside every zero-bit rule's window costs
    // a count and two compares; only one outside some window is checked on
    // each rule (its outside count).
    std::uint64_t zeroBitsInsideFrom = 0;  // inside every zero-bit rule from here...
    std::uint64_t zeroBitsInsideTo = 0;    // ... to here, both included
    std::uint64_t zeroBitCount = 0;
    std::uint64_t zeroBitShortest = 0;
    std::uint64_t zeroBitShortestAt = 0;
    std::uint64_t zeroBitLongest = 0;
    std::uint64_t zeroBitLongestAt = 0;
};

}  // namespace timing
