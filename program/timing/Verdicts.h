// One verdict a standard: how much of what its rules were checked on fell
// outside, by kind (half-bits, bits, preambles, cutouts), and the rules the
// sample rate is too coarse to judge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timing/Compliance.h"
#include "timing/RuleStanding.h"

namespace timing {

struct Verdict {
    std::string standard;
    struct Count {
        std::uint64_t checked = 0;
        std::uint64_t outside = 0;
    };
    Count halfBits;
    Count bits;
    Count preambles;
    Count cutouts;
    Standing standing = Standing::Meets;
    // Cannot tell: the rules it cannot tell, with their worst values.
    struct Unsure {
        RuleTally tally;  // a copy: the verdict outlives the tallies it was made from
        RuleStanding standing;
    };
    std::vector<Unsure> unsure;

    bool Judged() const {
        return halfBits.checked + bits.checked + preambles.checked + cutouts.checked > 0;
    }
    // The lowest rate that would tell every rule the verdict cannot.
    std::uint64_t RateToTellHz() const;
    // "yes", "no: 12 of 81,242 half-bits outside", "cannot tell at this
    // sample rate: ...", or why nothing was judged.
    std::string Text(const SampleClock& clock) const;
};

// Rules of one standard in a row; the standards in the order of the rules.
std::vector<Verdict> Verdicts(const std::vector<RuleTally>& tallies, const SampleClock& clock);

}  // namespace timing
