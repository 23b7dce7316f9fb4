// One verdict a standard: how much of what its rules were checked on fell
// outside, by kind (half-bits, bits, preambles, cutouts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timing/Compliance.h"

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

    bool Judged() const {
        return halfBits.checked + bits.checked + preambles.checked + cutouts.checked > 0;
    }
    bool Meets() const {
        return halfBits.outside + bits.outside + preambles.outside + cutouts.outside == 0;
    }
    // "yes", "no: 12 of 81,242 half-bits outside", or why nothing was judged.
    std::string Text() const;
};

// Rules of one standard in a row; the standards in the order of the rules.
std::vector<Verdict> Verdicts(const std::vector<RuleTally>& tallies);

}  // namespace timing
