/*
 * Turns a stream of edge positions into half-bit, bit, preamble, packet and cutout statistics,
 * fault records and rule tallies. Feed hands each interval between edges to OnInterval, which lets
 * the cutout watch and then the packet structure read it; the step the structure returns decides
 * what is counted. A run of ones is held in a ring until it is long enough for a preamble, and
 * from then on an attempt flag says whether half-bits belong to a counted packet or to the
 * lead-in. Edges must come in ascending order, then Finish once; Compliance combines the collected
 * statistics with the tallies kept along the way.
 */
#include "timing/TimingAnalyzer.h"

#include <algorithm>

namespace timing {
namespace {

// Multi-function decoder addresses: 1-127 short, up to 10239 long.
constexpr std::size_t AddressSlots = 10'240;
constexpr std::uint64_t PreambleHalvesKnown = 12;  // the decoder's shortest preamble, in halves

// Used to index arrays of eight slots, so a subject's enum value has to stay below 8.
std::size_t SubjectIndex(RuleSubject subject) {
    return static_cast<std::size_t>(subject);
}

// A multi-function address from a packet's first bytes, 0 for any other packet.
std::size_t LocoAddress(std::uint32_t bytes, std::uint8_t b0, std::uint8_t b1) {
    // A short address needs only its own byte and one more, a long one a second address byte as
    // well, hence the two minimum packet lengths.
    if (b0 >= 1 && b0 <= 127 && bytes >= 2) return b0;
    // The low six bits of the first byte are the high part: 196 and 210 give 4 * 256 + 210 = 1234.
    // The largest, 231 and 255, gives 39 * 256 + 255 = 10239, the last slot of lastEndByAddress.
    if (b0 >= 192 && b0 <= 231 && bytes >= 3) return (std::size_t{b0} & 0x3F) << 8 | b1;
    return 0;
}

}  // namespace

TimingAnalyzer::TimingAnalyzer(std::uint32_t sampleRateHz)
    : TimingAnalyzer(sampleRateHz, StandardProfileWindows(sampleRateHz)) {}

// Members are initialised in the order the header declares them, so clock and windows must stay
// declared ahead of the thresholds, the structure and the statistics built from them.
TimingAnalyzer::TimingAnalyzer(std::uint32_t sampleRateHz, const DecoderWindows& profile)
    : clock(sampleRateHz),
      windows(profile),
      structure(windows),
      glitchBelow(clock.Under(GlitchBelowUs)),
      stretchedAbove(clock.AtMost(StretchedAboveUs)),
      sameAddressUnder(clock.Under(SameAddressUnderUs)),
      one(clock),
      zero(clock),
      stretchedZero(clock),
      oneSkew(clock),
      zeroSkew(clock),
      lastEndByAddress(AddressSlots, 0),
      cutoutWatch(clock, windows) {
    // Tallies are filed per subject in the order of StandardRules(); Compliance relies on that
    // order to find each rule's tally again.
    for (const RuleTally& tally : TalliesFor(StandardRules(), clock)) {
        rulesBySubject[SubjectIndex(tally.rule->subject)].push_back(tally);
    }
    // Narrows to the overlap of all zero-bit windows: 180 to 300 and 190 to 280 samples leave 190
    // to 280. The upper end starts at the maximum so that the first rule can lower it; the lower
    // end starts at 0.
    zeroBitsInsideTo = UINT64_MAX;
    for (const RuleTally& tally : rulesBySubject[SubjectIndex(RuleSubject::ZeroBit)]) {
        zeroBitsInsideFrom = std::max(zeroBitsInsideFrom, tally.low);
        zeroBitsInsideTo = std::min(zeroBitsInsideTo, tally.high);
    }
}

namespace {

// A rule checked on everything a histogram holds: the count outside from its
// bins, the worst value from the extremes (one of them is always the worst).
void FromWidths(RuleTally& tally, const WidthStats& a, const WidthStats* b = nullptr) {
    const RunningStats& s = a.stats;
    tally.checked = s.Count() + (b ? b->stats.Count() : 0);
    const std::uint64_t inside = a.histogram.CountWithin(tally.low, tally.high) +
                                 (b ? b->histogram.CountWithin(tally.low, tally.high) : 0);
    tally.outside = tally.checked - inside;
    for (const WidthStats* stats : {&a, b}) {
        // An empty set reports 0 for both extremes, which would otherwise be considered as a real
        // width of 0.
        if (stats == nullptr || stats->stats.Count() == 0) continue;
        tally.Consider(stats->stats.Min(), stats->stats.MinAt());
        tally.Consider(stats->stats.Max(), stats->stats.MaxAt());
    }
}

}  // namespace

// Works on copies of the tallies, so it changes nothing in the analyzer and can be called again,
// also between two Feeds.
std::vector<RuleTally> TimingAnalyzer::Compliance() const {
    std::array<std::size_t, 8> next{};
    std::vector<RuleTally> ordered;
    // Half-bits of a class passed the "one or a zero" rows without a count each.
    const std::uint64_t classed =
        one.stats.Count() + zero.stats.Count() + stretchedZero.stats.Count();
    for (const Rule& rule : StandardRules()) {
        const std::size_t subject = SubjectIndex(rule.subject);
        // The nth rule of a subject in StandardRules() takes the nth tally filed for that subject;
        // next counts how many of each have been taken.
        RuleTally tally = rulesBySubject[subject][next[subject]++];
        switch (rule.subject) {
            case RuleSubject::AnyHalf:
                // Added rather than assigned, because AddUnclassed has already run the half-bits
                // of neither class through this tally.
                tally.checked += classed;
                break;
            case RuleSubject::OneHalf:
                FromWidths(tally, one);
                break;
            case RuleSubject::ZeroHalf:
                FromWidths(tally, zero, &stretchedZero);
                break;
            case RuleSubject::OneBitSkew:
                FromWidths(tally, oneSkew.widths);
                break;
            case RuleSubject::ZeroBit:
                // Only the number checked and the worst value are filled in here; the outside
                // count was kept in the tally as the bits came.
                FromZeroBits(tally);
                break;
            case RuleSubject::Preamble:
                CountPreambles(tally);
                break;
            default:  // checked as they came
                break;
        }
        ordered.push_back(tally);
    }
    return ordered;
}

// Judges two groups by one rule: ordinary preambles by their ruled length, and those after a
// cutout by the bits seen plus the rule's credit. With a credit of 4, 10 bits seen count as 14.
void TimingAnalyzer::CountPreambles(RuleTally& tally) const {
    const std::uint32_t credit = tally.rule->cutoutBits;
    tally.checked = ruledPreambleBits.Count() + cutoutPreambleBits.Count();
    // The last slot holds every preamble of 255 bits or more and is judged as 255, so a rule's
    // limits have to lie below that or be open-ended.
    for (std::size_t bits = 0; bits < PreambleLengths; ++bits) {
        if (bits < tally.low || bits > tally.high) tally.outside += ruledPreambleCounts[bits];
        const std::size_t counted = bits + credit;
        if (counted < tally.low || counted > tally.high) {
            tally.outside += cutoutPreambleCounts[bits];
        }
    }
    if (ruledPreambleBits.Count() > 0) {
        tally.Consider(ruledPreambleBits.Min(), ruledPreambleBits.MinAt());
        tally.Consider(ruledPreambleBits.Max(), ruledPreambleBits.MaxAt());
    }
    if (cutoutPreambleBits.Count() > 0) {
        tally.Consider(cutoutPreambleBits.Min() + credit, cutoutPreambleBits.MinAt());
        tally.Consider(cutoutPreambleBits.Max() + credit, cutoutPreambleBits.MaxAt());
    }
}

void TimingAnalyzer::Feed(const std::uint64_t* edges, std::size_t count) {
    // Asked once per batch, before any interval of it can push a record.
    if (log != nullptr) log->AwaitRoom();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t edge = edges[i];
        const std::uint64_t open = previousEdge;
        // Kept across calls, so an interval may begin in one batch and end in the next. It starts
        // at 0, which makes the first interval run from sample 0 to the first edge.
        previousEdge = edge;
        OnInterval(edge - open, open, edge);
    }
    edgeCount += count;
}

// The cutout watch sees the interval before the structure does, and the log is written before the
// counters move, so LogFaults still finds the state of the run and the last end bit as this
// interval met it.
void TimingAnalyzer::OnInterval(std::uint64_t width, std::uint64_t open, std::uint64_t close) {
    const std::uint64_t index = intervals++;
    // Kept for RunIsComplete, which has to judge whether this partial interval could be the tail
    // of a one.
    if (index == 0) firstWidth = width;
    if (width < glitchBelow && index > 0) [[unlikely]] {
        RecordGlitch(open, width);
    }
    const CutoutWatch::Seen seen = cutoutWatch.Observe(width, open);
    if (seen == CutoutWatch::Seen::Cutout && statistics) [[unlikely]] {
        CheckCutout();
    }
    // A short half-bit straight after a cutout belongs to the cutout.
    const bool artefact = seen == CutoutWatch::Seen::BrokenHalf;
    using Step = PacketStructure::Step;
    // Every interval is passed on, the partial first one and cutout remains included, since the
    // structure follows the signal by itself; the flags here only decide what is counted.
    const Step step = structure.Take(width);
    if (log != nullptr && MayBeMarked(step)) [[unlikely]] {
        LogFaults(step, width, open, artefact);
    }
    switch (step) {
        case Step::Idle:
        case Step::RunDropped:
            return;
        case Step::RunStart:
        case Step::RunHalf:
        case Step::RunBroken:
            OnRun(step, width, open, artefact);
            return;
        case Step::PreambleEnd:
            // The interval that ends a preamble is the first half of the start bit, so its opening
            // edge is where the start bit begins. It has to be set before AddPreamble, which
            // measures the time after a cutout up to it.
            startBitAt = open;
            if (!inAttempt || !statistics) return;
            AddHalf(HalfClass::Zero, width, open);
            AddPreamble(structure.PreambleBits());
            PairPreamble();
            return;
        case Step::FirstHalf:
            if (inAttempt && statistics) AddHalf(structure.Class(), width, open);
            return;
        case Step::Bit:
            if (!inAttempt || !statistics) return;
            AddHalf(structure.Class(), width, open);
            // The open edge of a second half is the middle edge of the bit, and that is the
            // position the bit is recorded at.
            AddBit(structure.BitIsOne(), structure.FirstHalfWidth(), width, open);
            return;
        case Step::PacketEnd:
            if (inAttempt && statistics) {
                AddHalf(structure.Class(), width, open);
                AddBit(true, structure.FirstHalfWidth(), width, open);
            }
            // Called for lead-in packets too: the next preamble and the cutout watch need this end
            // bit whether or not the packet is counted.
            OnPacketDone(close);
            return;
        case Step::Broken:
            if (inAttempt && statistics) {
                AddHalf(structure.Class(), width, open);
                // Both halves had a class and the whole bit was at fault, so it still enters the
                // skew or length statistics.
                if (structure.BrokeOnBit()) {
                    AddBit(structure.BitIsOne(), structure.FirstHalfWidth(), width, open);
                }
            }
            EndAttempt(false, close);
            return;
    }
}

// A cheap first look, so a clean signal costs the log little.
bool TimingAnalyzer::MayBeMarked(PacketStructure::Step step) const {
    using Step = PacketStructure::Step;
    // May say yes without a fault, as at each preamble's end, where LogFaults compares the length;
    // it must not say no where LogFaults would push a record.
    switch (step) {
        case Step::Broken:
        case Step::PreambleEnd:
            return true;
        case Step::Bit:
        case Step::PacketEnd:
            if (structure.BitFlagged()) return true;
            break;
        default:
            break;
    }
    return structure.OutOfProfile();
}

// Where the decoder marks this half-bit, and with what, in the order it marks:
// the half-bit's class first, then the bit or the packet it ends.
void TimingAnalyzer::LogFaults(PacketStructure::Step step, std::uint64_t width, std::uint64_t open,
                               bool artefact) {
    using Kind = FaultRecord::Kind;
    auto record = [&](std::uint64_t sample, std::uint32_t type, Kind kind) {
        FaultRecord r;
        r.sample = sample;
        r.markerType = type;
        r.kind = kind;
        r.inCutout = artefact;
        return r;
    };
    auto widths = [&](FaultRecord& r, std::initializer_list<std::uint64_t> samples) {
        for (std::uint64_t w : samples) r.us[r.count++] = clock.Us(w);
    };
    constexpr std::uint32_t OutOfProfileMarker = 3, BitTimingMarker = 7, ErrorMarker = 9;
    // Marked at the middle of the half-bit, while bit faults are marked at the bit's middle edge.
    // The same interval can produce this record and one of those below.
    if (structure.OutOfProfile()) {
        FaultRecord r = record(open + width / 2, OutOfProfileMarker, Kind::OutOfProfile);
        r.oneClass = structure.Class() == HalfClass::One;
        widths(r, {width});
        log->Push(r);
    }
    using Step = PacketStructure::Step;
    const std::uint64_t first = structure.FirstHalfWidth();
    const bool bitMarked = (step == Step::Bit || step == Step::PacketEnd) && structure.BitFlagged();
    if (bitMarked || (step == Step::Broken && structure.BrokeOnBit())) {
        const bool one = structure.BitIsOne();
        FaultRecord r = record(open, BitTimingMarker, one ? Kind::OneBitSkew : Kind::ZeroBitLength);
        // The third value is the one the bit is judged by: halves of 52 and 64 samples give a skew
        // of 12 for a one and a length of 116 for a zero, each converted to microseconds. The
        // smaller is taken from the larger because the widths are unsigned.
        widths(r, {first, width,
                   one ? (first > width ? first - width : width - first) : first + width});
        log->Push(r);
    } else if (step == Step::Broken) {
        const bool noClass = structure.Class() == HalfClass::Invalid;
        FaultRecord r = record(open, ErrorMarker, noClass ? Kind::NoClass : Kind::HalvesDiffer);
        if (noClass) {
            widths(r, {width});
        } else {
            widths(r, {first, width});
        }
        log->Push(r);
    } else if (step == Step::PreambleEnd && structure.PreambleBits() < windows.minPreambleBits) {
        // The middle of the run, rounded up: a run from 100 to 201 is marked at 151.
        FaultRecord r = record((runStart + 1 + open) / 2, ErrorMarker, Kind::ShortPreamble);
        r.preambleBits = structure.PreambleBits();
        r.afterCutout = PreambleFollowsCutout();
        log->Push(r);
    }
}

// The run's one half-bits are held until there are enough of them for a
// preamble; from then on they are counted as they come.
void TimingAnalyzer::OnRun(PacketStructure::Step step, std::uint64_t width, std::uint64_t open,
                           bool artefact) {
    using Step = PacketStructure::Step;
    if (step == Step::RunBroken) {
        // Counted before EndAttempt, which moves attemptHalves into the broken total and clears
        // it. A run that breaks before it was committed has neither flag set and leaves no trace.
        if (inAttempt && statistics) AddHalf(HalfClass::Invalid, width, open);
        if (inAttempt || inLeadInPacket) EndAttempt(false, open + width);
        return;
    }
    if (step == Step::RunStart) {
        runHeld = 0;
        runStart = open;
        // OnInterval has already counted this interval, so its own index is one less.
        runStartInterval = intervals - 1;
        runCommitted = false;
        inAttempt = false;
        inLeadInPacket = false;
        attemptHalves = 0;
    }
    // A short half-bit straight after a cutout belongs to the cutout.
    // The run's widths are kept for the statistics only.
    if (!artefact && statistics) {
        // runHeld keeps counting past the ring's size and only the index wraps, so beyond 512
        // half-bits the oldest are overwritten.
        runWidth[runHeld % RunRing] = width;
        runAt[runHeld % RunRing] = open;
        ++runHeld;
        // The half-bit that triggers CommitRun is not counted here, as inAttempt is still false;
        // CommitRun takes it from the ring with the others, so none is counted twice.
        if (inAttempt) AddHalf(HalfClass::One, width, open);
    }
    if (!runCommitted && structure.RunHalves() >= PreambleHalvesKnown) CommitRun();
}

bool TimingAnalyzer::RunIsComplete() const {
    // Preceded by a whole half-bit that was not a one: the run began in the
    // capture. Before sample 0 anything may have come, so a run in the first,
    // partial interval, or right after one that could be a cut one, is not.
    if (runStartInterval >= 2) return true;
    // A part already wider than the widest one half-bit cannot be the end of a one, so the run
    // cannot have begun before the capture.
    return runStartInterval == 1 && firstWidth > windows.relaxedOneHalf.max;
}

// Runs once per run. A run that may have begun before the capture opens a lead-in packet; the
// first complete one ends the lead-in for good, and it and every later run open a counted packet.
void TimingAnalyzer::CommitRun() {
    runCommitted = true;
    if (!leadInDone) {
        if (!RunIsComplete()) {
            inLeadInPacket = true;
            return;
        }
        leadInDone = true;
        leadInSamples = runStart;
        if (log != nullptr) log->SetLeadInEnd(runStart);
        leadInHalfBits = runStartInterval;
    }
    inAttempt = true;
    if (!statistics) return;
    const std::uint64_t held = std::min<std::uint64_t>(runHeld, RunRing);
    // Brings in the half-bits held back while it was still open whether this was a preamble.
    for (std::uint64_t i = runHeld - held; i < runHeld; ++i) {
        AddHalf(HalfClass::One, runWidth[i % RunRing], runAt[i % RunRing]);
    }
}

// Pairs the preamble's half-bits into bits backwards from the start bit, so
// each bit's halves are those the decoder would pair were it pairing them; a
// first half-bit left over is no bit.
void TimingAnalyzer::PairPreamble() {
    const std::uint64_t held = std::min<std::uint64_t>(runHeld, RunRing);
    // With 13 held, i goes 13, 11, 9, 7, 5, 3 and pairs 11 with 12 down to 1 with 2, leaving
    // half-bit 0 out. The added 2 in the bound keeps both indices inside what is held and stops i
    // from wrapping below 0.
    for (std::uint64_t i = runHeld; i >= runHeld - held + 2; i -= 2) {
        const std::size_t first = (i - 2) % RunRing;
        const std::size_t second = (i - 1) % RunRing;
        AddBit(true, runWidth[first], runWidth[second], runAt[second]);
    }
}

void TimingAnalyzer::AddHalf(HalfClass halfClass, std::uint64_t width, std::uint64_t at) {
    // Unclassed half-bits count as well, so the totals per packet cover all it contained.
    ++attemptHalves;
    switch (halfClass) {
        case HalfClass::One:
            one.Add(width, at);
            break;
        case HalfClass::Zero:
            // The limit itself is still an ordinary zero: at 1 MHz a width of 119 goes to zero,
            // 120 to stretchedZero.
            if (width > stretchedAbove) {
                stretchedZero.Add(width, at);
            } else {
                zero.Add(width, at);
            }
            break;
        case HalfClass::Invalid:
            AddUnclassed(width, at);
            return;
    }
}

void TimingAnalyzer::AddUnclassed(std::uint64_t width, std::uint64_t at) {
    ++unclassed;
    const std::size_t subject = SubjectIndex(RuleSubject::AnyHalf);
    // Worked out once, since the distance to the nearest class window is the same for each rule on
    // this subject.
    const std::int64_t badness = DistanceToWindows(width);
    for (RuleTally& tally : rulesBySubject[subject]) tally.CheckOutside(width, at, badness);
}

// Expects a width outside both windows. With ones of 52 to 64 and zeros from 90, a width of 70 is
// 6 above the ones and 20 below the zeros, giving 6. Signed, so that the differences cannot wrap.
std::int64_t TimingAnalyzer::DistanceToWindows(std::uint64_t width) const {
    const auto w = static_cast<std::int64_t>(width);
    const auto oneMin = static_cast<std::int64_t>(windows.relaxedOneHalf.min);
    const auto oneMax = static_cast<std::int64_t>(windows.relaxedOneHalf.max);
    const auto zeroMin = static_cast<std::int64_t>(windows.relaxedZeroHalf.min);
    const auto zeroMax = static_cast<std::int64_t>(windows.relaxedZeroHalf.max);
    if (w < oneMin) return oneMin - w;
    if (w > zeroMax) return w - zeroMax;
    return std::min(w - oneMax, zeroMin - w);
}

void TimingAnalyzer::AddBit(bool isOne, std::uint64_t first, std::uint64_t second,
                            std::uint64_t at) {
    const std::uint64_t skew = first > second ? first - second : second - first;
    if (isOne) {
        oneSkew.Add(skew, at);
        return;
    }
    // A stretched zero's halves differ on purpose: no skew to speak of.
    if (first <= stretchedAbove && second <= stretchedAbove) zeroSkew.Add(skew, at);
    CheckZeroBit(first + second, at);
}

void TimingAnalyzer::CheckZeroBit(std::uint64_t length, std::uint64_t at) {
    // The first bit must set the shortest whatever its length, because the field starts at 0.
    // Strict comparisons keep the first bit seen of equal ones, which FromZeroBits depends on.
    if (zeroBitCount++ == 0 || length < zeroBitShortest) {
        zeroBitShortest = length;
        zeroBitShortestAt = at;
    }
    if (length > zeroBitLongest) {
        zeroBitLongest = length;
        zeroBitLongestAt = at;
    }
    if (length < zeroBitsInsideFrom || length > zeroBitsInsideTo) [[unlikely]] {
        CountZeroBitOutside(length);
    }
}

void TimingAnalyzer::CountZeroBitOutside(std::uint64_t length) {
    // Writes to the stored tallies, not to the copies Compliance makes, so the count builds up
    // over the whole signal.
    for (RuleTally& tally : rulesBySubject[SubjectIndex(RuleSubject::ZeroBit)]) {
        tally.outside += length < tally.low || length > tally.high ? 1 : 0;
    }
}

// A rule's badness falls towards the middle of its window and grows away from
// it, so the worst of all the zero bits is the shortest or the longest; taken
// in the order they came, the first of equal badness stays, as checking each
// bit as it came kept it.
void TimingAnalyzer::FromZeroBits(RuleTally& tally) const {
    tally.checked = zeroBitCount;
    if (zeroBitCount == 0) return;
    const bool shortestFirst = zeroBitShortestAt <= zeroBitLongestAt;
    tally.Consider(shortestFirst ? zeroBitShortest : zeroBitLongest,
                   shortestFirst ? zeroBitShortestAt : zeroBitLongestAt);
    tally.Consider(shortestFirst ? zeroBitLongest : zeroBitShortest,
                   shortestFirst ? zeroBitLongestAt : zeroBitShortestAt);
}

// The run of ones began inside the cutout after the last end bit or right
// after it (the broken half-bit a cutout leaves counts as its end).
bool TimingAnalyzer::PreambleFollowsCutout() const {
    return cutoutWatch.AfterLastEndBit() &&
           runStart <= cutoutWatch.Last().end + windows.relaxedOneHalf.max;
}

// Keeps the length as decoded, then files the preamble for the rules in exactly one group: after a
// cutout, or ordinary.
void TimingAnalyzer::AddPreamble(std::uint32_t bits) {
    preambleBits.Add(bits, runStart);
    ++preambleCounts[std::min<std::size_t>(bits, PreambleLengths - 1)];
    oddPreambles += structure.RunHalves() % 2;
    if (PreambleFollowsCutout()) {
        cutoutPreambleBits.Add(bits, runStart);
        ++cutoutPreambleCounts[std::min<std::size_t>(bits, PreambleLengths - 1)];
        cutoutPreambleTime.Add(startBitAt - endBitClose, endBitClose);
        return;
    }
    // No cutout or gap between: the run began at the end bit's closing edge.
    const bool afterEndBit = endBitClose != 0 && runStart == endBitClose;
    // The end bit counts only when the run begins exactly on its closing edge: 13 bits seen are
    // then ruled as 14. After a broken packet endBitClose is older than the run, so nothing is
    // added.
    const std::uint32_t ruled = bits + (afterEndBit ? 1 : 0);
    ruledPreambleBits.Add(ruled, runStart);
    ++ruledPreambleCounts[std::min<std::size_t>(ruled, PreambleLengths - 1)];
}

void TimingAnalyzer::Check(RuleSubject subject, std::uint64_t value, std::uint64_t at) {
    const std::size_t s = SubjectIndex(subject);
    for (RuleTally& tally : rulesBySubject[s]) tally.Check(value, at);
}

void TimingAnalyzer::EndAttempt(bool complete, std::uint64_t) {
    if (inAttempt) {
        if (complete) {
            ++packets;
            halfBitsComplete += attemptHalves;
        } else {
            ++brokenPackets;
            halfBitsBroken += attemptHalves;
            // The next gap would otherwise be measured across the broken packet, from an end bit
            // that is not its neighbour.
            havePreviousEnd = false;
        }
    } else if (inLeadInPacket) {
        ++leadInPackets;
    }
    inAttempt = false;
    inLeadInPacket = false;
    attemptHalves = 0;
}

void TimingAnalyzer::OnPacketDone(std::uint64_t close) {
    if (inAttempt && statistics) {
        // Uses the previous packet's end, so it has to come before previousEnd is replaced below.
        if (havePreviousEnd) gaps.Add(startBitAt - previousEnd, previousEnd);
        const std::size_t address =
            LocoAddress(structure.Bytes(), structure.FirstByte(), structure.SecondByte());
        if (address != 0) {
            const std::uint64_t last = lastEndByAddress[address];
            // Measured from the end of the last packet to this address to the start bit of this
            // one, and strictly under the limit: at 1 MHz 4999 samples count, 5000 do not. A
            // stored 0 means no packet to it yet.
            if (last != 0 && startBitAt - last < sameAddressUnder) ++sameAddressClose;
            lastEndByAddress[address] = close;
        }
        havePreviousEnd = true;
        previousEnd = close;
    }
    EndAttempt(true, close);
    endBitClose = close;
    // Told only after Observe has seen the end bit's last half, so the watch starts with the
    // interval that follows.
    cutoutWatch.EndBit(close);
}

void TimingAnalyzer::CheckCutout() {
    const std::uint64_t at = cutoutWatch.EndBitClose();
    // The start can be judged only where the signal shows it; the cutout's length is checked
    // either way. Both are recorded at the end bit before the cutout.
    if (cutoutWatch.StartSeen()) Check(RuleSubject::CutoutStart, cutoutWatch.StartSamples(), at);
    Check(RuleSubject::CutoutEnd, cutoutWatch.Last().end - cutoutWatch.Last().begin, at);
}

void TimingAnalyzer::RecordGlitch(std::uint64_t open, std::uint64_t width) {
    // The fixed list takes the first 20 and then stays as it is, while the count, the widest and
    // the latest go on being updated.
    if (glitchCount < GlitchesListed) glitches[glitchCount] = Glitch{open, width};
    if (glitchesKept) glitchesKept->Add(Glitch{open, width});
    ++glitchCount;
    widestGlitch = std::max(widestGlitch, width);
    lastGlitch = Glitch{open, width};
}

void TimingAnalyzer::Finish(std::uint64_t samples) {
    // Never less than the last edge, even if the caller passes a smaller length.
    totalSamples = std::max(samples, previousEdge);
    if (inAttempt) {
        ++unfinishedPackets;
        // Half-bits of a packet cut off by the end share the broken total, though the packet
        // itself is counted apart.
        halfBitsBroken += attemptHalves;
    } else if (inLeadInPacket) {
        ++leadInPackets;
    }
    // Cleared so that a second call would not count the same packet again.
    inAttempt = false;
    inLeadInPacket = false;
}

std::vector<Glitch> TimingAnalyzer::FirstGlitches() const {
    const auto listed =
        static_cast<std::size_t>(std::min<std::uint64_t>(glitchCount, GlitchesListed));
    return std::vector<Glitch>(glitches.begin(),
                               glitches.begin() + static_cast<std::ptrdiff_t>(listed));
}

std::uint64_t TimingAnalyzer::LeadInSamples() const {
    // Without a complete preamble the whole capture is lead-in; totalSamples is 0 until Finish has
    // run, so before that the answer is 0.
    return leadInDone ? leadInSamples : totalSamples;
}

}  // namespace timing
