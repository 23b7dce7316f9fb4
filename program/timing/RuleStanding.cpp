#include "timing/RuleStanding.h"

#include <algorithm>
#include <cmath>

namespace timing {
namespace {

// How far outside the window the worst value lies, in µs (0 or less: inside).
double BadnessUs(const RuleTally& tally, const SampleClock& clock) {
    const Rule& rule = *tally.rule;
    if (rule.subject == RuleSubject::AnyHalf) {
        // Outside every window by its distance to the nearest, counted in samples.
        return static_cast<double>(tally.worstBadness) * clock.ResolutionUs();
    }
    const double value = tally.InSamples() ? clock.Us(tally.worstValue)
                                           : static_cast<double>(tally.worstValue);
    const double above = value - static_cast<double>(rule.highUs);
    // A rule of "at most" has no lower edge to come close to.
    if (rule.lowUs == 0) return above;
    return std::max(static_cast<double>(rule.lowUs) - value, above);
}

// The first of 1, 2, 5 x 10^n at or above hz.
std::uint64_t RoundRateUp(double hz) {
    for (std::uint64_t decade = 1;; decade *= 10) {
        for (std::uint64_t step : {1, 2, 5}) {
            if (static_cast<double>(step * decade) >= hz * (1 - 1e-12)) return step * decade;
        }
    }
}

}  // namespace

std::uint64_t UncertaintySamples(RuleSubject subject) {
    switch (subject) {
        case RuleSubject::OneBitSkew:
            return 2;  // first half minus second: the middle edge counts twice
        case RuleSubject::Preamble:
            return 0;  // a count of bits
        default:
            return 1;
    }
}

RuleStanding Stand(const RuleTally& tally, const SampleClock& clock) {
    RuleStanding s;
    const std::uint64_t samples = UncertaintySamples(tally.rule->subject);
    s.uncertaintyUs = static_cast<double>(samples) * clock.ResolutionUs();
    if (tally.checked == 0 || tally.worstBadness == std::numeric_limits<std::int64_t>::min()) {
        return s;
    }
    const double badness = BadnessUs(tally, clock);
    s.marginUs = -badness;
    // On the limit is inside: a count of bits, known exactly, meets it there.
    if (badness > 0 && badness >= s.uncertaintyUs) {
        s.standing = Standing::Fails;
    } else if (badness > -s.uncertaintyUs) {
        s.standing = Standing::CannotTell;
        // An uncertainty no larger than the margin tells; a value on the
        // limit is told by no rate for sure, so a tenth of today's is named.
        const double margin = std::abs(badness);
        const double wanted = std::max(margin, s.uncertaintyUs / 10);
        s.rateToTellHz = RoundRateUp(static_cast<double>(samples) * 1e6 / wanted);
    } else if (tally.outside > 0) {
        // Inside by the worst value's measure, yet counted outside (a half-bit
        // of no class counts with its distance): trust the count.
        s.standing = Standing::Fails;
    }
    return s;
}

const char* StandingWord(Standing standing) {
    switch (standing) {
        case Standing::Meets:
            return "yes";
        case Standing::Fails:
            return "no";
        case Standing::CannotTell:
            return "cannot tell";
    }
    return "yes";
}

}  // namespace timing
