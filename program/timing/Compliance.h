// The standards' timing rules and the count of what falls outside each: one
// rule a row (a window for half-bits, bits, preambles or cutouts), checked on
// the measured widths in samples, with the worst value seen and where.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "timing/SampleClock.h"

namespace timing {

// What a rule is checked on.
enum class RuleSubject : std::uint8_t {
    OneHalf,      // half-bits the decoder reads as ones
    ZeroHalf,     // half-bits the decoder reads as zeros (stretched ones too)
    AnyHalf,      // every half-bit: outside when it is neither a one nor a zero
    OneBitSkew,   // the difference of a one bit's halves
    ZeroBit,      // a zero bit's two halves together
    Preamble,     // preamble length in bits
    CutoutStart,  // from the end bit's closing edge to the cutout's start
    CutoutEnd,    // from the end bit's closing edge to the cutout's end
};

struct Rule {
    std::string standard;  // e.g. "NMRA S-9.1 command station"
    std::string text;      // e.g. "one half-bit 55-61 µs"
    RuleSubject subject;
    // Inside when lowUs <= value <= highUs (µs, or bits for a preamble).
    std::uint64_t lowUs;
    std::uint64_t highUs;
    // A preamble after a RailCom cutout: the bits it counts for the cutout
    // (which takes the place of the first preamble bits) and, where the rule
    // counts it, the end bit before it.
    std::uint32_t cutoutBits;
};

// One rule as checked: inside when low <= value <= high (in samples, or bits).
struct RuleTally {
    const Rule* rule = nullptr;  // one of StandardRules()
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t checked = 0;
    std::uint64_t outside = 0;
    // The value farthest outside the window (or, all inside, closest to its edge).
    std::int64_t worstBadness = std::numeric_limits<std::int64_t>::min();
    std::uint64_t worstValue = 0;
    std::uint64_t worstSample = 0;

    void Check(std::uint64_t value, std::uint64_t sample) {
        ++checked;
        outside += Consider(value, sample) > 0 ? 1 : 0;
    }
    // Keeps value as the worst when it is; returns how far outside it is
    // (0 or less: inside).
    std::int64_t Consider(std::uint64_t value, std::uint64_t sample) {
        // A rule of "at most" has no lower edge to come close to.
        const std::int64_t below =
            low == 0 ? std::numeric_limits<std::int64_t>::min()
                     : static_cast<std::int64_t>(low) - static_cast<std::int64_t>(value);
        const std::int64_t above =
            static_cast<std::int64_t>(value) - static_cast<std::int64_t>(high);
        const std::int64_t badness = below > above ? below : above;
        if (badness > worstBadness) [[unlikely]] {
            worstBadness = badness;
            worstValue = value;
            worstSample = sample;
        }
        return badness;
    }
    // A value no window holds (a half-bit of no class): outside, and as bad
    // as its distance to the nearest window says.
    void CheckOutside(std::uint64_t value, std::uint64_t sample, std::int64_t badness) {
        ++checked;
        ++outside;
        if (badness > worstBadness) {
            worstBadness = badness;
            worstValue = value;
            worstSample = sample;
        }
    }
    bool InSamples() const { return rule->subject != RuleSubject::Preamble; }
};

// The rules of every standard the report judges, in the order printed.
const std::vector<Rule>& StandardRules();

// The standards in the order printed, each once.
std::vector<std::string> Standards(const std::vector<RuleTally>& tallies);

// Rules in samples at this rate.
std::vector<RuleTally> TalliesFor(const std::vector<Rule>& rules, SampleClock clock);

}  // namespace timing
