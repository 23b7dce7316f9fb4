// The timing measurement from exact half-bit widths: statistics, skews,
// every compliance rule just inside and just outside its limit, stretched
// zeros, cutouts, glitches, the lead-in, and the same packets the plug-in
// reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/DccSignal.h"
#include "support/PluginHarness.h"
#include "timing/FaultLog.h"
#include "timing/RuleStanding.h"
#include "timing/TimingAnalyzer.h"
#include "timing/Verdicts.h"
#include "vocabulary/FrameKind.h"

namespace {

using timing::RuleTally;
using timing::TimingAnalyzer;

// At 1 MHz one sample lasts one microsecond, so at this rate the widths the tests write in µs can
// be compared directly with the analyzer's figures in samples. Tests at other rates must convert
// first.
constexpr U32 Rate = 1'000'000;

// Runs a whole signal through a fresh analyzer, which uses the decoder windows it has by default:
// the edges go in with a single Feed, then Finish closes the measurement. The end passed is one
// sample past the signal's current position, so an edge at that position still lies inside the
// capture.
TimingAnalyzer Measure(const DccSignal& signal) {
    TimingAnalyzer timing(signal.SampleRate());
    timing.Feed(signal.Edges().data(), signal.Edges().size());
    timing.Finish(signal.Here() + 1);
    return timing;
}

// Looks a rule up by its exact standard and wording and returns a copy of its tally, which stays
// usable once the list from Compliance is gone. A name that matches nothing throws, so a reworded
// rule stops the test instead of letting it compare an empty tally.
RuleTally Rule(const TimingAnalyzer& timing, const std::string& standard, const std::string& text) {
    for (const RuleTally& tally : timing.Compliance()) {
        if (tally.rule->standard == standard && tally.rule->text == text) return tally;
    }
    throw std::runtime_error("no rule '" + text + "' of " + standard);
}

// A whole half-bit before the packet that cannot be a one: the preamble after
// it is complete, so nothing of the packet is lead-in.
DccSignal Lead(U32 rate = Rate) {
    // Half hands back a reference to the temporary signal, so the move passes its contents into
    // the returned value. Returning that reference itself would leave the caller with a destroyed
    // object.
    return std::move(DccSignal(rate).Half(200));
}

// One packet with an uneven preamble, small enough to count by hand. Its 14 preamble bits of 56
// and 60 µs spread around the 58 µs of the other ones, so minimum, mean, percentiles and skew each
// have a different known answer.
TEST(TimingStatistics, CountsExtremesMeansPercentilesAndSkewsComeOutExactly) {
    DccSignal signal = Lead();
    for (int bit = 0; bit < 14; ++bit) signal.Halves({56, 60});
    // The three bytes hold 2, 2 and 4 one bits. With 14 preamble bits and the end bit that makes
    // 23 ones, or 46 half-bits; the 16 data zeros with the start bit and two separators make 19
    // zeros, or 38 half-bits.
    signal.Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One();
    const TimingAnalyzer timing = Measure(signal);

    EXPECT_EQ(timing.Packets(), 1u);
    EXPECT_EQ(timing.LeadInPackets(), 0u);
    EXPECT_EQ(timing.LeadInSamples(), 200u);
    // A byte counts for 18 half-bits because the zero bit in front of it is counted along with its
    // eight data bits. The total of 84 equals the 46 one and 38 zero half-bits checked below, so
    // no half-bit of the packet is missed or counted twice.
    EXPECT_EQ(timing.HalfBitsInPackets(), 2u * 14 + 18 * 3 + 2);

    const auto& one = timing.One();
    EXPECT_EQ(one.stats.Count(), 46u);  // 14 preamble bits, 8 data ones, the end bit
    EXPECT_EQ(one.stats.Min(), 56u);
    EXPECT_EQ(one.stats.Max(), 60u);
    EXPECT_DOUBLE_EQ(one.stats.Mean(), 58.0);
    // The 28 preamble half-bits lie 2 µs off the mean and the other 18 lie on it, so the squares
    // add up to 28 × 4 = 112. Dividing by 46 rather than 45 fixes this as the population
    // deviation.
    EXPECT_NEAR(one.stats.Std(), std::sqrt(112.0 / 46), 1e-9);
    EXPECT_EQ(one.histogram.PercentileUs(0.01), 56.0);
    EXPECT_EQ(one.histogram.PercentileUs(0.50), 58.0);
    EXPECT_EQ(one.histogram.PercentileUs(0.99), 60.0);

    const auto& zero = timing.Zero();
    EXPECT_EQ(zero.stats.Count(), 38u);  // start bit, two separators, 16 data zeros
    EXPECT_EQ(zero.stats.Min(), 100u);
    EXPECT_EQ(zero.stats.Max(), 100u);
    EXPECT_EQ(timing.StretchedZero().stats.Count(), 0u);

    // Preamble bits paired back from the start bit: (56, 60) each, skew 4.
    EXPECT_EQ(timing.OneSkew().widths.stats.Count(), 23u);
    EXPECT_EQ(timing.OneSkew().widths.stats.Max(), 4u);
    // A skew of 4 µs is over 3 but not over 6, so the 14 preamble bits must show in the first
    // count and not in the second. The two rule tallies at the end of the test have to agree with
    // these counts.
    EXPECT_EQ(timing.OneSkew().Over3Count(), 14u);
    EXPECT_EQ(timing.OneSkew().Over6Count(), 0u);
    EXPECT_EQ(timing.ZeroSkew().widths.stats.Count(), 19u);
    EXPECT_EQ(timing.ZeroSkew().widths.stats.Max(), 0u);

    EXPECT_EQ(timing.PreambleBits().Min(), 14u);
    EXPECT_EQ(timing.PreambleCounts()[14], 1u);
    EXPECT_EQ(Rule(timing, "NMRA S-9.1 command station", "one bit halves within 3 µs").outside,
              14u);
    EXPECT_EQ(Rule(timing, "NMRA S-9.1 decoder", "one bit halves within 6 µs").outside, 0u);
}

// One rule's limit, met and missed by one microsecond (or one bit).
struct RuleCase {
    const char* what;
    U64 oneA, oneB;    // the halves of the first preamble bit
    U64 zeroA, zeroB;  // the halves of the packet start bit
    // Length of the whole preamble, with the bit described by oneA and oneB included.
    unsigned preamble;
    const char* standard;
    const char* rule;
    // How many measured values break the rule: 0 for a case on the limit, 1 for a case just past
    // it, since the rest of the packet keeps to every rule named in the table.
    U64 outside;
    // The value nearest to the limit or furthest past it, expected even when nothing is outside.
    // With halves of 55 and 58 against 55-61 the worst is 55, which has no room left.
    U64 worst;  // µs, or bits
};

// Plain TEST cases below share this name. That works because the instantiated cases run under the
// prefix EveryLimit/, which makes them a suite of their own; a plain TEST cannot use the fixture
// or its parameter.
class ComplianceRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ComplianceRules, JustInsideAndJustOutside) {
    const RuleCase& c = GetParam();
    DccSignal signal = Lead();
    // The case's own bit is the first of the preamble, so one fewer nominal bit follows and the
    // total stays at c.preamble. A case of 14 bits is one shaped bit and 13 plain ones.
    signal.Halves({c.oneA, c.oneB}).Ones(c.preamble - 1);
    // The shaped pair is itself the packet start bit, which is why no Zero stands before the first
    // byte. An extra one would add a bit to the packet and shift its bytes.
    signal.Halves({c.zeroA, c.zeroB}).Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One();
    const TimingAnalyzer timing = Measure(signal);
    // Even the faulty widths must leave a packet that is read in full, because the tallies are
    // about packets. Without this check a signal that was not read at all could pass the cases
    // expecting nothing outside.
    ASSERT_EQ(timing.Packets(), 1u) << c.what;
    const RuleTally tally = Rule(timing, c.standard, c.rule);
    EXPECT_EQ(tally.outside, c.outside) << c.what;
    EXPECT_EQ(tally.worstValue, c.worst) << c.what;
}

// Rule compares these names character for character with the names the analyzer gives its
// standards, so a change on one side has to be made on the other.
constexpr const char* NmraStation = "NMRA S-9.1 command station";
constexpr const char* NmraDecoder = "NMRA S-9.1 decoder";
constexpr const char* RcnStation = "RCN-210 command station";
constexpr const char* RcnTrack = "RCN-210 track";
constexpr const char* RcnDecoder = "RCN-210 decoder";

// The cases mostly come in pairs around one limit: a half-bit of 61 µs against 55-61 gives 0
// outside with worst 61, and 62 µs gives 1 outside with worst 62. The other half stays at 58 µs,
// or 100 µs for a zero, so that a single value is in question. Where the skew is judged, the
// expected worst is the difference: 58 and 62 give 4.
INSTANTIATE_TEST_SUITE_P(
    EveryLimit, ComplianceRules,
    testing::Values(
        RuleCase{"55", 55, 58, 100, 100, 17, NmraStation, "one half-bit 55-61 µs", 0, 55},
        RuleCase{"54", 54, 58, 100, 100, 17, NmraStation, "one half-bit 55-61 µs", 1, 54},
        RuleCase{"61", 61, 58, 100, 100, 17, NmraStation, "one half-bit 55-61 µs", 0, 61},
        RuleCase{"62", 62, 58, 100, 100, 17, NmraStation, "one half-bit 55-61 µs", 1, 62},
        RuleCase{"52", 52, 58, 100, 100, 17, NmraDecoder, "one half-bit 52-64 µs", 0, 52},
        RuleCase{"51", 51, 58, 100, 100, 17, NmraDecoder, "one half-bit 52-64 µs", 1, 51},
        RuleCase{"64", 64, 58, 100, 100, 17, NmraDecoder, "one half-bit 52-64 µs", 0, 64},
        RuleCase{"65", 65, 58, 100, 100, 17, NmraDecoder, "one half-bit 52-64 µs", 1, 65},
        RuleCase{"56", 56, 58, 100, 100, 17, RcnStation, "one half-bit 56-60 µs", 0, 56},
        RuleCase{"55r", 55, 58, 100, 100, 17, RcnStation, "one half-bit 56-60 µs", 1, 55},
        RuleCase{"60", 60, 58, 100, 100, 17, RcnStation, "one half-bit 56-60 µs", 0, 60},
        RuleCase{"61r", 61, 58, 100, 100, 17, RcnStation, "one half-bit 56-60 µs", 1, 61},
        RuleCase{"55t", 55, 58, 100, 100, 17, RcnTrack, "one half-bit 55-61 µs", 0, 55},
        RuleCase{"62t", 62, 58, 100, 100, 17, RcnTrack, "one half-bit 55-61 µs", 1, 62},
        RuleCase{"skew 3", 58, 61, 100, 100, 17, NmraStation, "one bit halves within 3 µs", 0, 3},
        RuleCase{"skew 4", 58, 62, 100, 100, 17, NmraStation, "one bit halves within 3 µs", 1, 4},
        RuleCase{"skew 4 rcn", 62, 58, 100, 100, 17, RcnStation, "one bit halves within 3 µs", 1,
                 4},
        RuleCase{"skew 6", 58, 64, 100, 100, 17, NmraDecoder, "one bit halves within 6 µs", 0, 6},
        RuleCase{"skew 7", 58, 65, 100, 100, 17, NmraDecoder, "one bit halves within 6 µs", 1, 7},
        RuleCase{"95", 58, 58, 95, 100, 17, NmraStation, "zero half-bit 95-9900 µs", 0, 95},
        RuleCase{"94", 58, 58, 94, 100, 17, NmraStation, "zero half-bit 95-9900 µs", 1, 94},
        RuleCase{"9900", 58, 58, 9900, 100, 17, NmraStation, "zero half-bit 95-9900 µs", 0, 9900},
        RuleCase{"9901", 58, 58, 9901, 100, 17, NmraStation, "zero half-bit 95-9900 µs", 1, 9901},
        RuleCase{"90", 58, 58, 90, 100, 17, NmraDecoder, "zero half-bit 90-10000 µs", 0, 90},
        RuleCase{"89", 58, 58, 89, 100, 17, NmraDecoder, "zero half-bit 90-10000 µs", 1, 89},
        RuleCase{"10000", 58, 58, 10000, 100, 17, NmraDecoder, "zero half-bit 90-10000 µs", 0,
                 10000},
        RuleCase{"10001", 58, 58, 10001, 100, 17, NmraDecoder, "zero half-bit 90-10000 µs", 1,
                 10001},
        RuleCase{"97", 58, 58, 97, 100, 17, RcnStation, "zero half-bit 97-114 µs (no stretching)",
                 0, 97},
        RuleCase{"96", 58, 58, 96, 100, 17, RcnStation, "zero half-bit 97-114 µs (no stretching)",
                 1, 96},
        RuleCase{"114", 58, 58, 114, 100, 17, RcnStation, "zero half-bit 97-114 µs (no stretching)",
                 0, 114},
        RuleCase{"115", 58, 58, 115, 100, 17, RcnStation, "zero half-bit 97-114 µs (no stretching)",
                 1, 115},
        RuleCase{"116", 58, 58, 116, 100, 17, RcnTrack, "zero half-bit 95-116 µs (no stretching)",
                 0, 116},
        RuleCase{"117", 58, 58, 117, 100, 17, RcnTrack, "zero half-bit 95-116 µs (no stretching)",
                 1, 117},
        RuleCase{"119", 58, 58, 119, 100, 17, RcnDecoder, "zero half-bit 90-119 µs (no stretching)",
                 0, 119},
        RuleCase{"120", 58, 58, 120, 100, 17, RcnDecoder, "zero half-bit 90-119 µs (no stretching)",
                 1, 120},
        RuleCase{"65d", 65, 58, 100, 100, 17, RcnDecoder, "one half-bit 52-64 µs", 1, 65},
        RuleCase{"skew 7 rcn", 58, 65, 100, 100, 17, RcnDecoder, "one bit halves within 6 µs", 1,
                 7},
        RuleCase{"12000", 58, 58, 6000, 6000, 17, NmraStation, "zero bit at most 12000 µs", 0,
                 12000},
        RuleCase{"12001", 58, 58, 6000, 6001, 17, NmraStation, "zero bit at most 12000 µs", 1,
                 12001},
        RuleCase{"14 bits", 58, 58, 100, 100, 14, NmraStation, "preamble at least 14 bits", 0, 14},
        RuleCase{"13 bits", 58, 58, 100, 100, 13, NmraStation, "preamble at least 14 bits", 1, 13},
        RuleCase{"10 bits", 58, 58, 100, 100, 10, NmraDecoder, "preamble at least 10 bits", 0, 10},
        RuleCase{"9 bits", 58, 58, 100, 100, 9, NmraDecoder, "preamble at least 10 bits", 1, 9},
        RuleCase{"17 bits", 58, 58, 100, 100, 17, RcnStation, "preamble at least 17 bits (RCN-211)",
                 0, 17},
        RuleCase{"16 bits", 58, 58, 100, 100, 16, RcnTrack, "preamble at least 17 bits (RCN-211)",
                 1, 16}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        // gtest accepts letters, digits and underscores in a case name, so "skew 4 rcn" becomes
        // skew_4_rcn. The names must stay unique after this, hence labels such as 55, 55r and 55t
        // for one width under three standards.
        std::string name = info.param.what;
        for (char& c : name) {
            // isalnum is undefined for a negative char, which the cast rules out where char is
            // signed.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// Of zero bits equally far outside, the worst is the first: where a reader of
// the report finds the fault first.
TEST(ComplianceRules, TheFirstOfEquallyLongZeroBitsIsTheWorst) {
    DccSignal signal = Lead();
    std::vector<U64> secondHalves;
    for (int packet = 0; packet < 3; ++packet) {
        signal.Ones(17).Half(6000);
        // Taken between the two halves of the start bit, because the tally is expected to place an
        // overlong zero bit at the start of its second half.
        secondHalves.push_back(signal.Here());
        // Packets 0 and 2 get a bit of 6000 + 6001 = 12001 µs and packet 1 one of 11990 µs, within
        // the limit. Two equal worst values are thus left, and the earlier must win; a comparison
        // that let an equal value replace the worst would report the third packet.
        signal.Half(packet == 1 ? 5990 : 6001).Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One();
    }
    const TimingAnalyzer timing = Measure(signal);
    ASSERT_EQ(timing.Packets(), 3u);
    const RuleTally tally = Rule(timing, NmraStation, "zero bit at most 12000 µs");
    EXPECT_EQ(tally.outside, 2u);
    EXPECT_EQ(tally.worstValue, 12001u);
    EXPECT_EQ(tally.worstSample, secondHalves[0]);
    EXPECT_EQ(tally.checked, 3u * 19u);  // each packet: start bit, two separators, 16 data zeros
}

// A width is known to a sample period for each edge: a worst value that
// close to its limit is neither met nor failed, and the rate that would tell
// is named. The first preamble bit's halves carry the widths, in samples.
TEST(ComplianceRules, AWorstValueWithinTheResolutionOfTheLimitCannotBeTold) {
    using timing::Standing;
    struct Case {
        const char* what;
        U32 rate;
        U64 firstHalf, secondHalf;  // samples
        const char* standard;
        const char* rule;
        Standing standing;
        // Room between the worst value and its limit, negative once the limit is passed: a
        // half-bit of 61 µs against a limit of 60 gives -1.
        double marginUs;
        // The sample rate that would settle the question, or 0 when the standing is already
        // certain.
        U64 rateToTellHz;
    };
    const char* oneRcn = "one half-bit 56-60 µs";
    const char* skew3 = "one bit halves within 3 µs";
    // A half-bit has one sample of doubt and a skew two, since it compares two half-bits. At 1 MHz
    // a margin of 1 µs is therefore enough for a half-bit of 59 µs but not for a skew of 2 µs,
    // which needs two samples to fit into 1 µs, hence 2 MHz. A preamble length is a count without
    // doubt, so 17 of 17 bits meets its rule with a margin of 0.
    const std::vector<Case> cases{
        {"60 on the limit", Rate, 60, 60, RcnStation, oneRcn, Standing::CannotTell, 0, 10'000'000},
        {"56 on the low limit", Rate, 56, 56, RcnStation, oneRcn, Standing::CannotTell, 0,
         10'000'000},
        {"59: a sample inside", Rate, 59, 59, RcnStation, oneRcn, Standing::Meets, 1, 0},
        {"61: a sample outside", Rate, 61, 61, RcnStation, oneRcn, Standing::Fails, -1, 0},
        {"skew 3 on the limit", Rate, 58, 61, NmraStation, skew3, Standing::CannotTell, 0,
         10'000'000},
        {"skew 2: inside by less than 2 samples", Rate, 58, 60, NmraStation, skew3,
         Standing::CannotTell, 1, 2'000'000},
        {"skew 1: inside by 2 samples", Rate, 58, 59, NmraStation, skew3, Standing::Meets, 2, 0},
        {"skew 5: outside by 2 samples", Rate, 58, 63, NmraStation, skew3, Standing::Fails, -2, 0},
        {"60 at 4 MHz", 4'000'000, 240, 240, RcnStation, oneRcn, Standing::CannotTell, 0,
         50'000'000},
        {"59.75 at 4 MHz", 4'000'000, 239, 239, RcnStation, oneRcn, Standing::Meets, 0.25, 0},
        {"17 bits: a count, known exactly", Rate, 58, 58, RcnStation,
         "preamble at least 17 bits (RCN-211)", Standing::Meets, 0, 0},
    };
    for (const Case& c : cases) {
        DccSignal signal = Lead(c.rate);
        // These widths are raw sample counts, so they depend on the rate: 239 samples at 4 MHz are
        // 59.75 µs, a single sample of 0.25 µs below the 60 µs limit. The 16 bits of Packet
        // complete a preamble of 17, which keeps the preamble rule met.
        signal.HalvesInSamples({c.firstHalf, c.secondHalf}).Packet(16, {0x03, 0x90, 0x93});
        const TimingAnalyzer timing = Measure(signal);
        ASSERT_EQ(timing.Packets(), 1u) << c.what;
        const timing::RuleStanding s = timing::Stand(Rule(timing, c.standard, c.rule), timing.Clock());
        EXPECT_EQ(s.standing, c.standing) << c.what;
        EXPECT_NEAR(s.marginUs, c.marginUs, 1e-9) << c.what;
        EXPECT_EQ(s.rateToTellHz, c.rateToTellHz) << c.what;
    }
}

// One standard's verdict: what fails outweighs what cannot be told, and what
// cannot be told is said with its worst value and the rate that would tell.
TEST(ComplianceRules, AVerdictSaysWhatTheRateCannotTell) {
    // Builds a packet whose first preamble bit has the given halves and returns one standard's
    // verdict as text. A standard that is not found gives "no verdict", which matches none of the
    // expected texts and so fails the comparison.
    auto verdictOf = [](std::initializer_list<U64> halves, const char* standard) {
        DccSignal signal = Lead();
        signal.Halves(halves).Packet(16, {0x03, 0x90, 0x93});
        const TimingAnalyzer timing = Measure(signal);
        // A verdict points into the tallies: they must outlive it.
        const std::vector<timing::RuleTally> tallies = timing.Compliance();
        for (const timing::Verdict& v : timing::Verdicts(tallies, timing.Clock())) {
            if (v.standard == standard) return v.Text(timing.Clock());
        }
        return std::string("no verdict");
    };
    EXPECT_EQ(verdictOf({60, 60}, RcnStation),
              "cannot tell at this sample rate: one half-bit 56-60 µs (worst 60 µs ±1 µs: on the "
              "limit); 10 MHz or more would tell");
    // Both halves keep a full sample clear of this standard's 55-61 µs, so the half-bit rule is
    // met. What is left open is the skew of 60 - 57 = 3 µs, exactly on its limit and known to two
    // samples.
    EXPECT_EQ(verdictOf({57, 60}, RcnTrack),
              "cannot tell at this sample rate: one bit halves within 3 µs (worst 3 µs ±2 µs: on "
              "the limit); 10 MHz or more would tell");
    // The halves also differ by 3 µs, which alone could not be told, but 62 µs is 2 µs past the 60
    // µs limit and that failure decides. The 90 half-bits are 26 one bits (17 preamble, 8 data,
    // the end bit) and 19 zero bits, two halves each.
    EXPECT_EQ(verdictOf({62, 59}, RcnStation), "no: 1 of 90 half-bits outside");
    EXPECT_EQ(verdictOf({59, 59}, RcnStation), "yes");
}

// The end bit may count as the next preamble's first bit, and a RailCom
// cutout for the four bits it takes the place of (RCN's 17 counting the end
// bit too); a long gap that is no cutout counts for nothing.
TEST(ComplianceRules, APreambleCountsTheEndBitOrTheCutoutBeforeIt) {
    struct Case {
        const char* what;
        std::vector<U64> before;  // after the first packet's end bit, µs
        unsigned bits;            // seen before the start bit
        const char* standard;
        const char* rule;
        U64 outside;
        // The length after crediting what stands in front: 13 bits after an end bit count as 14,
        // 10 after a cutout as 10 + 4 = 14, and for the rule of 17 bits 12 after a cutout as 12 +
        // 4 + 1 = 17.
        U64 worst;  // bits, as the rule counts them
    };
    // An empty list puts the preamble directly after the end bit. The cutout comes in two shapes:
    // with its start visible as a 29 µs stub, and merged into one 471 µs interval with a broken 40
    // µs half-bit after it. The 800 µs gap is too long for a cutout.
    const std::vector<U64> endBit{}, cutout{29, 442}, merged{471, 40}, gap{800};
    const char* nmra14 = "preamble at least 14 bits";
    const char* nmra10 = "preamble at least 10 bits";
    const char* rcn17 = "preamble at least 17 bits (RCN-211)";
    const std::vector<Case> cases{
        {"13 after the end bit", endBit, 13, NmraStation, nmra14, 0, 14},
        {"12 after the end bit", endBit, 12, NmraStation, nmra14, 1, 13},
        {"10 after a cutout", cutout, 10, NmraStation, nmra14, 0, 14},
        {"9 after a cutout", cutout, 9, NmraStation, nmra14, 1, 13},
        {"12 after a cutout", cutout, 12, RcnStation, rcn17, 0, 17},
        {"11 after a cutout", cutout, 11, RcnTrack, rcn17, 1, 16},
        {"6 after a cutout", cutout, 6, NmraDecoder, nmra10, 0, 10},
        {"12 after a merged cutout", merged, 12, RcnStation, rcn17, 0, 17},
        {"13 after a gap", gap, 13, NmraStation, nmra14, 1, 13},
    };
    for (const Case& c : cases) {
        DccSignal signal = Lead();
        // This packet supplies the end bit the second preamble may be credited with. Its own 17
        // bits satisfy each rule used here, so it adds to the number checked but not to the number
        // outside.
        signal.Packet(17, {0x03, 0x90, 0x93});
        for (U64 us : c.before) signal.Half(us);
        U64 startBit = 0;
        signal.Ones(c.bits).Mark(startBit);
        signal.Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One().Half(200);
        const TimingAnalyzer timing = Measure(signal);
        ASSERT_EQ(timing.Packets(), 2u) << c.what;
        // The statistics keep the bits actually seen; the credit for an end bit or a cutout is
        // applied in the rule tallies alone. Mixing the two would break the agreement with the
        // preamble lengths the decoder reports.
        EXPECT_EQ(timing.PreambleBits().Min(), c.bits) << c.what;  // as the plug-in counts them
        const RuleTally tally = Rule(timing, c.standard, c.rule);
        EXPECT_EQ(tally.checked, 2u) << c.what;
        EXPECT_EQ(tally.outside, c.outside) << c.what;
        EXPECT_EQ(tally.worstValue, c.worst) << c.what;
        // The vectors are compared by content. A preamble after a plain end bit or after the 800
        // µs gap must leave the after-cutout statistics empty.
        const bool afterCutout = c.before == cutout || c.before == merged;
        EXPECT_EQ(timing.PreambleBitsAfterCutout().Count(), afterCutout ? 1u : 0u) << c.what;
        if (afterCutout) {
            EXPECT_EQ(timing.PreambleBitsAfterCutout().Min(), c.bits) << c.what;
            // From the end bit's closing edge to the start bit, the cutout in it.
            EXPECT_EQ(timing.PreambleTimeAfterCutout().Min(), 471 + (c.before == merged ? 40 : 0) +
                                                                  116 * c.bits)
                << c.what;
        }
    }
}

TEST(TimingStatistics, AStretchedZeroIsAClassOfItsOwn) {
    DccSignal signal = Lead();
    // The uneven pair stands in for the separator before the second byte. Of the packet's 38 zero
    // half-bits one moves to the stretched class, leaving 37, and of its 19 zero bits 18 keep a
    // skew.
    signal.Ones(17).Zero().Byte(0x03).Halves({100, 5000}).Byte(0x90).Zero().Byte(0x93).One();
    const TimingAnalyzer timing = Measure(signal);
    ASSERT_EQ(timing.Packets(), 1u);
    EXPECT_EQ(timing.StretchedZero().stats.Count(), 1u);
    EXPECT_EQ(timing.StretchedZero().stats.Min(), 5000u);
    EXPECT_EQ(timing.Zero().stats.Count(), 37u);
    EXPECT_EQ(timing.Zero().stats.Max(), 100u);
    // A stretched zero bit has no skew to speak of.
    EXPECT_EQ(timing.ZeroSkew().widths.stats.Count(), 18u);
    // The same 5000 µs is judged differently: it lies inside 95-9900 µs, where stretching is
    // permitted, and far outside 97-114 µs, where it is not.
    EXPECT_EQ(Rule(timing, NmraStation, "zero half-bit 95-9900 µs").outside, 0u);
    const RuleTally rcn = Rule(timing, RcnStation, "zero half-bit 97-114 µs (no stretching)");
    EXPECT_EQ(rcn.outside, 1u);
    EXPECT_EQ(rcn.worstValue, 5000u);
}

// What follows a packet's end bit, and what the report makes of it.
struct CutoutCase {
    const char* what;
    std::vector<U64> after;  // intervals after the end bit, µs
    U64 cutouts;
    // Cutouts whose start has an edge of its own. A merged cutout is counted in cutouts but not
    // here.
    U64 startsSeen;
    // Time from the end bit's closing edge to the end of the cutout, so 29 and 442 give 471. It is
    // not looked at when no cutout is expected.
    U64 endUs;
    U64 startOutside;
    U64 endOutside;
};

// The plain TEST further down may reuse the name because the parameterised cases run as
// Shapes/Cutouts.
class Cutouts : public testing::TestWithParam<CutoutCase> {};

TEST_P(Cutouts, RecognisedAfterAnEndBitAndJudgedApart) {
    const CutoutCase& c = GetParam();
    DccSignal signal = Lead();
    signal.Packet(17, {0x03, 0x90, 0x93});
    U64 endBit = 0;
    signal.Mark(endBit);
    for (U64 us : c.after) signal.Half(us);
    signal.Packet(16, {0x03, 0x90, 0x93});
    const TimingAnalyzer timing = Measure(signal);
    // Whatever stands between them, both packets must be read, including the case where a broken
    // 48 µs half-bit comes just before the second preamble.
    EXPECT_EQ(timing.Packets(), 2u) << c.what;
    EXPECT_EQ(timing.Cutouts(), c.cutouts) << c.what;
    EXPECT_EQ(timing.CutoutStart().stats.Count(), c.startsSeen) << c.what;
    if (c.cutouts > 0) {
        EXPECT_EQ(timing.CutoutEnd().stats.Max(), c.endUs) << c.what;
        EXPECT_EQ(timing.LastCutout().begin, endBit) << c.what;
    }
    // Both cutout rules are looked up in the cases without a cutout too. They must then be listed
    // with nothing outside; if they were missing, Rule would throw.
    EXPECT_EQ(
        Rule(timing, "RCN-217 RailCom cutout", "cutout starts 26-32 µs after the end bit").outside,
        c.startOutside)
        << c.what;
    EXPECT_EQ(
        Rule(timing, "RCN-217 RailCom cutout", "cutout ends 454-488 µs after the end bit").outside,
        c.endOutside)
        << c.what;
    // Not a timing fault: the half-bits of the packets stay nominal.
    EXPECT_EQ(timing.One().stats.Min(), 58u) << c.what;
    EXPECT_EQ(timing.Unclassed(), 0u) << c.what;
}

// Recognising a cutout is looser than judging it. An end at 429 µs is still a cutout but breaks
// the 454-488 µs rule, while 29 + 300 = 329 µs is no longer taken for one. With 40 and 431 the end
// at 471 is fine and the start alone is at fault.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Cutouts,
    testing::Values(CutoutCase{"nominal, start seen", {29, 442}, 1, 1, 471, 0, 0},
                    CutoutCase{"nominal, merged", {471}, 1, 0, 471, 0, 0},
                    CutoutCase{"merged, broken half after it", {471, 48}, 1, 0, 471, 0, 0},
                    CutoutCase{"ends too late", {29, 500}, 1, 1, 529, 0, 1},
                    CutoutCase{"starts too late", {40, 431}, 1, 1, 471, 1, 0},
                    CutoutCase{"ends too early", {29, 400}, 1, 1, 429, 0, 1},
                    CutoutCase{"a long gap, no cutout", {800}, 0, 0, 0, 0, 0},
                    CutoutCase{"a gap too short for a cutout", {29, 300}, 0, 0, 0, 0, 0},
                    CutoutCase{"none", {}, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<CutoutCase>& info) { return std::to_string(info.index); });

TEST(Cutouts, ALongHalfBitInsideAPreambleIsNoCutout) {
    DccSignal signal = Lead();
    // 471 µs is the width of a nominal merged cutout, but eight ones separate it from the end bit.
    // Position decides as well as width: here it is an ordinary stretched half-bit that breaks off
    // the preamble.
    signal.Packet(17, {0x03, 0x90, 0x93}).Ones(8).Half(471).Packet(17, {0x03, 0x90, 0x93});
    const TimingAnalyzer timing = Measure(signal);
    EXPECT_EQ(timing.Cutouts(), 0u);
    EXPECT_EQ(timing.Packets(), 2u);
    EXPECT_EQ(timing.BrokenPackets(), 1u);  // the 471 µs half-bit ended that preamble
    EXPECT_EQ(timing.StretchedZero().stats.Max(), 471u);
}

TEST(Glitches, ListedWithWidthAndPlaceFirstTwentyThenCounted) {
    DccSignal signal = Lead();
    std::vector<U64> at;
    for (int i = 0; i < 25; ++i) {
        signal.Packet(17, {0x03, 0x90, 0x93}).Ones(2);
        U64 here = 0;
        // The pulse between the marked edge and the next is 1, 2 or 3 µs wide. The 20 and 30 µs
        // pieces around it must not count as glitches, or there would be more than 25; 20 µs
        // itself is thus not under the limit.
        signal.Half(20).Mark(here).Half(1 + i % 3).Half(30);
        at.push_back(here);
    }
    const TimingAnalyzer timing = Measure(signal);
    EXPECT_EQ(timing.GlitchCount(), 25u);
    EXPECT_EQ(timing.WidestGlitch(), 3u);
    const std::vector<timing::Glitch> listed = timing.FirstGlitches();
    // The list stops at 20 entries, while the count and the widest width cover all 25 pulses. The
    // loop then checks that the entries kept are the earliest, in order.
    ASSERT_EQ(listed.size(), 20u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].sample, at[i]);
        EXPECT_EQ(listed[i].width, 1 + i % 3);
    }
}

TEST(LeadIn, HalfBitsBeforeTheFirstCompletePreambleAreLeadIn) {
    struct Case {
        const char* what;
        std::vector<U64> before;  // from sample 0
        U64 leadInPackets;
    };
    for (const Case& c :
         {Case{"starts in a preamble", {}, 1}, Case{"cut one half-bit first", {30}, 1},
          Case{"whole zero first", {200}, 0}}) {
        // Lead is left out on purpose, because its 200 µs half-bit would make the first preamble
        // complete. What stands before that preamble is what this test varies.
        DccSignal signal(Rate);
        for (U64 us : c.before) signal.Half(us);
        signal.Ones(9).Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93).One();
        U64 second = 0;
        // Marks the end of the first packet, where the second preamble begins. When the first
        // packet is lead-in, the lead-in must reach exactly this far; otherwise it ends after the
        // 200 µs half-bit.
        signal.Mark(second).Packet(14, {0x03, 0x90, 0x93});
        const TimingAnalyzer timing = Measure(signal);
        EXPECT_EQ(timing.LeadInPackets(), c.leadInPackets) << c.what;
        EXPECT_EQ(timing.Packets(), 2 - c.leadInPackets) << c.what;
        EXPECT_EQ(timing.LeadInSamples(), c.leadInPackets ? second : 200) << c.what;
        // The cut preamble of 9 bits is no fault when it is lead-in.
        EXPECT_EQ(Rule(timing, NmraDecoder, "preamble at least 10 bits").outside,
                  c.leadInPackets ? 0u : 1u)
            << c.what;
    }
}

TEST(PacketTiming, GapsRateAndPacketsToOneAddressUnderFiveMilliseconds) {
    DccSignal signal = Lead();
    signal.Packet(14, {0x03, 0x90, 0x93});        // loco 3
    signal.Packet(14, {0x03, 0x90, 0x93});        // loco 3 again, 1.624 ms later: too close
    signal.Packet(14, {0x05, 0x90, 0x95});        // loco 5
    signal.Packet(40, {0x03, 0x90, 0x93});        // loco 3, over 5 ms after its last one
    signal.Packet(14, {0xFF, 0x00, 0xFF});        // idle: no loco
    signal.Packet(14, {0xC1, 0x02, 0x90, 0x53});  // long address 258
    signal.Packet(14, {0xC1, 0x02, 0x90, 0x53});
    const TimingAnalyzer timing = Measure(signal);
    ASSERT_EQ(timing.Packets(), 7u);
    // The two are the second packet to loco 3 and the second to address 258. That address comes
    // from the low six bits of 0xC1 and the next byte: 1 × 256 + 2.
    EXPECT_EQ(timing.SameAddressUnder5ms(), 2u);
    EXPECT_EQ(timing.Gaps().Count(), 6u);
    // A gap runs from an end bit to the next start bit, so here it is just the preamble between
    // them: 14 × 116 = 1624 µs at least and 40 × 116 = 4640 µs at most. Seven packets have six
    // gaps.
    EXPECT_EQ(timing.Gaps().Min(), 14u * 116);
    EXPECT_EQ(timing.Gaps().Max(), 40u * 116);
}

// The measurement reads the signal as the plug-in's decoder does, with its
// standard profile and with its strict one: the same packets and preambles,
// faults and all, at a rate where the limits truncate.
// Every fault the decoder marks, and a cutout with a short preamble after it.
DccSignal FaultySignal(U32 rate) {
    DccSignal signal = Lead(rate);
    signal.Packet(14, {0x03, 0x90, 0x93});
    signal.Ones(12).Halves({58, 66}).Zero().Byte(0x03).One();                // flagged skew
    signal.Ones(8).Zero().Byte(0x05).Zero().Byte(0x05).One();                // short but read
    signal.Ones(5).Zero().Byte(0x07).One();                                  // no preamble
    signal.Ones(14).Zero().Byte(0x03).Halves({58, 100}).One();               // halves differ
    signal.Ones(14).Zero().Halves({74, 100}).Byte(0x03).One();               // no class
    signal.Ones(14).Zero().Byte(0x03).Halves({100, 6000}).Byte(0x03).One();  // stretched
    signal.Ones(14).Zero().Byte(0x03).Halves({58, 70}).Byte(0x03).One();     // rejected
    signal.Ones(20).Zero().Byte(0xFF).Zero().Byte(0x00).Zero().Byte(0xFF).One();
    signal.Ones(3).Halves({29, 442}).Packet(17, {0x03, 0x90, 0x93});
    return signal;
}

TEST(DecoderAgreement, SamePacketsAndPreamblesAsThePlugin) {
    // At 1.5 MHz an odd number of microseconds is no whole number of samples (55 µs is 82.5), so a
    // difference in rounding between analyzer and decoder would show as different packets or
    // faults.
    for (const bool strict : {false, true})
    for (U32 rate : {1'000'000u, 1'500'000u, 4'000'000u}) {
        SCOPED_TRACE(strict ? "strict" : "standard");
        const DccSignal signal = FaultySignal(rate);
        // The windows must be those of the profile given to Decode below, or the two would sort
        // the same half-bits differently.
        TimingAnalyzer timing(rate, strict ? timing::StrictProfileWindows(rate)
                                           : timing::StandardProfileWindows(rate));
        timing::FaultLog log(rate);
        // The log has to be attached before the edges are fed, since the faults are recorded as
        // they pass. The analyzer gets its address, so the log must stay alive through Feed and
        // Finish.
        timing.SetFaultLog(&log);
        timing.Feed(signal.Edges().data(), signal.Edges().size());
        timing.Finish(signal.Here() + 1);
        const DecodeResult decoded = Decode(signal, strict);
        // Every marker of a half-bit's or a bit's timing has its measurement,
        // in the plug-in's own order.
        U64 measured = 0, timingMarkers = 0;
        for (const hostside::Marker& marker : decoded.markers) {
            timing::FaultRecord record;
            const bool found = log.Take(marker.sample, marker.type, record);
            // A record is required for these two marker types alone. Other types may have one as
            // well, and those raise measured above timingMarkers, which the second check after the
            // loop relies on.
            if (marker.type == 3 || marker.type == 7) {
                ++timingMarkers;
                EXPECT_TRUE(found) << rate << ": marker " << marker.type << " at " << marker.sample;
            }
            measured += found ? 1 : 0;
        }
        EXPECT_GE(timingMarkers, 3u) << rate;
        EXPECT_GE(measured, timingMarkers + 3)
            << rate;  // and the errors of half-bits and preambles
        std::vector<U64> preambles;
        U64 checksums = 0;
        for (const Frame& frame : decoded.frames) {
            // For a preamble frame the data value is its length in bits, the same number the
            // analyzer counts lengths by. A checksum frame stands for one packet read to its end.
            if (frame.frameKind == FrameKind::Preamble) preambles.push_back(frame.dataValue);
            if (frame.frameKind == FrameKind::Checksum) ++checksums;
        }
        EXPECT_GE(checksums, 6u) << rate;
        // The decoder also reads packets in the lead-in, which the analyzer counts apart, so the
        // two counts are added before comparing.
        EXPECT_EQ(timing.Packets() + timing.LeadInPackets(), checksums) << rate;
        EXPECT_EQ(timing.PreambleBits().Count(), preambles.size()) << rate;
        U64 counted = 0;
        for (std::size_t bits = 0; bits < TimingAnalyzer::PreambleLengths; ++bits) {
            counted += timing.PreambleCounts()[bits];
        }
        EXPECT_EQ(counted, preambles.size()) << rate;
        // Lengths repeat in this signal, so a bucket may hold more than one; the sum checked above
        // keeps the buckets from holding extra preambles.
        for (U64 bits : preambles) EXPECT_GE(timing.PreambleCounts()[bits], 1u) << rate;
    }
}

// A run that shows only the faults' numbers skips the statistics: its fault
// records and its lead-in are those of the whole measurement.
TEST(FaultsOnly, TheSameRecordsAndLeadInAsTheWholeMeasurement) {
    for (const bool strict : {false, true})
    for (U32 rate : {1'000'000u, 4'000'000u}) {
        SCOPED_TRACE(strict ? "strict" : "standard");
        DccSignal signal(rate);
        signal.Ones(9).Zero().Byte(0x03).One();  // a preamble cut by the capture's start
        const DccSignal faulty = FaultySignal(rate);
        const U64 offset = signal.Here();
        // Appends the second signal by turning its edge positions back into widths. Here moves on
        // with each step, so after an edge at 200 the next at 258 gives a width of 58. The offset
        // has to be read once before the loop, as reading it inside would move the target along.
        for (U64 edge : faulty.Edges()) signal.HalfInSamples(edge + offset - signal.Here());
        const timing::DecoderWindows windows = strict ? timing::StrictProfileWindows(rate)
                                                      : timing::StandardProfileWindows(rate);
        // Declared ahead of the analyzers that hold their addresses, so the logs are destroyed
        // after them.
        timing::FaultLog wholeLog(rate), onlyLog(rate);
        TimingAnalyzer whole(rate, windows), only(rate, windows);
        whole.SetFaultLog(&wholeLog);
        only.SetFaultLog(&onlyLog);
        // Chosen before the first Feed, so that no half-bit has entered the statistics by then.
        // Packets are still counted in this mode, as the comparison below requires.
        only.MeasureFaultsOnly();
        for (TimingAnalyzer* timing : {&whole, &only}) {
            timing->Feed(signal.Edges().data(), signal.Edges().size());
            timing->Finish(signal.Here() + 1);
        }
        EXPECT_EQ(only.Packets(), whole.Packets());
        EXPECT_EQ(only.One().stats.Count(), 0u);  // no statistics kept
        // Shows that the zero above comes from the mode and not from a signal without one
        // half-bits.
        EXPECT_GT(whole.One().stats.Count(), 0u);
        const DecodeResult decoded = Decode(signal, strict);
        U64 found = 0;
        for (const hostside::Marker& marker : decoded.markers) {
            timing::FaultRecord a, b;
            const bool inWhole = wholeLog.Take(marker.sample, marker.type, a);
            // Stops the test on a difference, because the fields of a and b are worth comparing
            // only if both logs had a record for this marker.
            ASSERT_EQ(onlyLog.Take(marker.sample, marker.type, b), inWhole) << marker.sample;
            // Compared ahead of the skip below, so that the lead-in is checked for markers without
            // a record too.
            EXPECT_EQ(onlyLog.InLeadIn(marker.sample), wholeLog.InLeadIn(marker.sample));
            if (!inWhole) continue;
            ++found;
            EXPECT_EQ(b.kind, a.kind) << marker.sample;
            EXPECT_EQ(b.us, a.us) << marker.sample;
            EXPECT_EQ(b.count, a.count) << marker.sample;
            EXPECT_EQ(b.preambleBits, a.preambleBits) << marker.sample;
            EXPECT_EQ(b.afterCutout, a.afterCutout) << marker.sample;
            EXPECT_EQ(b.inCutout, a.inCutout) << marker.sample;
            EXPECT_EQ(b.oneClass, a.oneClass) << marker.sample;
        }
        // Without a minimum the test would also pass if neither log had recorded a fault.
        EXPECT_GE(found, 6u);
    }
}

}  // namespace
