/*
 * Holds the table of timing rules and turns it into tallies ready for counting at one sample rate.
 * StandardRules builds the table once, TalliesFor makes one tally for each rule with its limits
 * converted through the clock, and Standards reads the distinct names back from the tallies. A
 * tally points at its rule instead of copying it, so the rule vector must outlive the tallies and
 * must not be resized meanwhile.
 */
#include "timing/Compliance.h"

#include <algorithm>

namespace timing {
namespace {

// Station, decoder, station, track, decoder: the half-bit windows, the one
// bit's skew, the zero bit's length and the preamble, where a standard sets them.
// After a RailCom cutout the cutout counts for four preamble bits: RCN-217
// has a station send 16 in all besides the end bit, 4 in the cutout and 12
// after it (so RCN-211's 17 also counts the end bit), and NMRA's 14 counts the
// cutout as four likewise (10 seen after it).
std::vector<Rule> MakeRules() {
    // Stands for no upper limit, yet is small enough for the signed subtraction in
    // RuleTally::Consider. A preamble of 12 against a low of 14 is 2 below and billions under the
    // top, so the lower edge decides.
    constexpr std::uint64_t Any = std::numeric_limits<std::uint32_t>::max();
    const char* nmraStation = "NMRA S-9.1 command station";
    const char* nmraDecoder = "NMRA S-9.1 decoder";
    const char* rcnStation = "RCN-210 command station";
    const char* rcnTrack = "RCN-210 track";
    const char* rcnDecoder = "RCN-210 decoder";
    const char* railCom = "RCN-217 RailCom cutout";
    using S = RuleSubject;
    // Each text repeats its row's limits in words, so the two must change together. The AnyHalf
    // rows have no real window: 0 to 0 would put every nonzero width outside if passed to
    // RuleTally::Check.
    return {
        {nmraStation, "every half-bit a one or a zero", S::AnyHalf, 0, 0, 0},
        {nmraStation, "one half-bit 55-61 µs", S::OneHalf, 55, 61, 0},
        {nmraStation, "zero half-bit 95-9900 µs", S::ZeroHalf, 95, 9900, 0},
        {nmraStation, "one bit halves within 3 µs", S::OneBitSkew, 0, 3, 0},
        {nmraStation, "zero bit at most 12000 µs", S::ZeroBit, 0, 12000, 0},
        {nmraStation, "preamble at least 14 bits", S::Preamble, 14, Any, 4},
        {nmraDecoder, "every half-bit a one or a zero", S::AnyHalf, 0, 0, 0},
        {nmraDecoder, "one half-bit 52-64 µs", S::OneHalf, 52, 64, 0},
        {nmraDecoder, "zero half-bit 90-10000 µs", S::ZeroHalf, 90, 10000, 0},
        {nmraDecoder, "one bit halves within 6 µs", S::OneBitSkew, 0, 6, 0},
        {nmraDecoder, "zero bit at most 12000 µs", S::ZeroBit, 0, 12000, 0},
        {nmraDecoder, "preamble at least 10 bits", S::Preamble, 10, Any, 4},
        {rcnStation, "every half-bit a one or a zero", S::AnyHalf, 0, 0, 0},
        {rcnStation, "one half-bit 56-60 µs", S::OneHalf, 56, 60, 0},
        {rcnStation, "zero half-bit 97-114 µs (no stretching)", S::ZeroHalf, 97, 114, 0},
        {rcnStation, "one bit halves within 3 µs", S::OneBitSkew, 0, 3, 0},
        {rcnStation, "preamble at least 17 bits (RCN-211)", S::Preamble, 17, Any, 5},
        {rcnTrack, "every half-bit a one or a zero", S::AnyHalf, 0, 0, 0},
        {rcnTrack, "one half-bit 55-61 µs", S::OneHalf, 55, 61, 0},
        {rcnTrack, "zero half-bit 95-116 µs (no stretching)", S::ZeroHalf, 95, 116, 0},
        {rcnTrack, "one bit halves within 3 µs", S::OneBitSkew, 0, 3, 0},
        {rcnTrack, "preamble at least 17 bits (RCN-211)", S::Preamble, 17, Any, 5},
        {rcnDecoder, "every half-bit a one or a zero", S::AnyHalf, 0, 0, 0},
        {rcnDecoder, "one half-bit 52-64 µs", S::OneHalf, 52, 64, 0},
        {rcnDecoder, "zero half-bit 90-119 µs (no stretching)", S::ZeroHalf, 90, 119, 0},
        {rcnDecoder, "one bit halves within 6 µs", S::OneBitSkew, 0, 6, 0},
        {railCom, "cutout starts 26-32 µs after the end bit", S::CutoutStart, 26, 32, 0},
        {railCom, "cutout ends 454-488 µs after the end bit", S::CutoutEnd, 454, 488, 0},
    };
}

}  // namespace

const std::vector<Rule>& StandardRules() {
    // Built on the first call and kept until the program ends, so the rule pointers in tallies
    // stay valid; the language makes this first call safe across threads.
    static const std::vector<Rule> rules = MakeRules();
    return rules;
}

std::vector<std::string> Standards(const std::vector<RuleTally>& tallies) {
    std::vector<std::string> names;
    for (const RuleTally& tally : tallies) {
        // A linear search keeps the names in the order first met, even when rows of one standard
        // are not adjacent. It needs tally.rule to be set.
        if (std::find(names.begin(), names.end(), tally.rule->standard) == names.end()) {
            names.push_back(tally.rule->standard);
        }
    }
    return names;
}

std::vector<RuleTally> TalliesFor(const std::vector<Rule>& rules, SampleClock clock) {
    std::vector<RuleTally> tallies;
    for (const Rule& rule : rules) {
        // The reference matters: the address must be that of the element in rules, not of a loop
        // copy.
        RuleTally tally{&rule};
        // Preamble limits count bits, which do not depend on the sample rate, so they skip the
        // conversion.
        if (rule.subject == RuleSubject::Preamble) {
            tally.low = rule.lowUs;
            tally.high = rule.highUs;
        } else {
            // Consider takes a low of 0 as no lower edge, so rules with lowUs 0, such as the skew
            // rules, need it to remain 0 here.
            tally.low = clock.AtLeast(rule.lowUs);
            tally.high = clock.AtMost(rule.highUs);
        }
        tallies.push_back(tally);
    }
    return tallies;
}

}  // namespace timing
