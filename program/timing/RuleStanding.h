// How a rule stands once the measurement's resolution is taken into account.
// A width read from sampled edges is known only to within a sample period
// for each edge that bounds it (a half-bit, ±1 sample; a one bit's skew, its
// middle edge counted twice, ±2), so a worst value closer to the limit than
// that is neither met nor failed: the sample rate cannot tell.
#pragma once

#include <cstdint>

#include "timing/Compliance.h"
#include "timing/SampleClock.h"

namespace timing {

enum class Standing : std::uint8_t { Meets, Fails, CannotTell };

struct RuleStanding {
    Standing standing = Standing::Meets;
    // The worst value's distance from the limit it is nearest to, in µs (bits
    // for a preamble): positive inside the window, negative outside.
    double marginUs = 0;
    // How far the true value may lie from the measured one, in µs.
    double uncertaintyUs = 0;
    // Cannot tell: the lowest rate whose uncertainty is below the margin (a
    // tenth of today's when the worst value sits on the limit).
    std::uint64_t rateToTellHz = 0;
};

// Sample periods a value of this subject is uncertain by.
std::uint64_t UncertaintySamples(RuleSubject subject);

RuleStanding Stand(const RuleTally& tally, const SampleClock& clock);

// "yes", "no" or "cannot tell".
const char* StandingWord(Standing standing);

}  // namespace timing
