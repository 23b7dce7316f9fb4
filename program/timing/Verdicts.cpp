/*
 * Folds rule tallies into one verdict a standard and words each verdict for the report. Verdicts
 * runs every tally through Stand: a failing one adds to the outside count of its kind, while one
 * the sample rate cannot settle is copied into the verdict's unsure list. Text then reads only
 * what was gathered, so it needs no tallies, just the clock to turn samples into microseconds.
 */
#include "timing/Verdicts.h"

#include <algorithm>
#include <cmath>

#include "timing/NumberText.h"

namespace timing {
namespace {

// Returns a reference, so the caller adds straight into the verdict. Subjects without a case of
// their own count as cutouts.
Verdict::Count& CountFor(Verdict& verdict, RuleSubject subject) {
    switch (subject) {
        case RuleSubject::OneHalf:
        case RuleSubject::ZeroHalf:
        case RuleSubject::AnyHalf:
            return verdict.halfBits;
        case RuleSubject::OneBitSkew:
        case RuleSubject::ZeroBit:
            return verdict.bits;
        case RuleSubject::Preamble:
            return verdict.preambles;
        default:
            return verdict.cutouts;
    }
}

// "one half-bit 56-60 µs (worst 60 µs ±1 µs: on the limit)", with no ", "
// inside, where a long verdict line may wrap.
std::string UnsureText(const Verdict::Unsure& unsure, const SampleClock& clock) {
    const RuleTally& tally = unsure.tally;
    const double margin = unsure.standing.marginUs;
    std::string text = tally.rule->text + " (worst " + Short(clock.Us(tally.worstValue)) +
                       " µs ±" + Short(unsure.standing.uncertaintyUs) + " µs: ";
    // A margin this close to zero is rounding noise of the floating-point arithmetic, and would
    // otherwise print as a meaningless "0 µs inside" or "outside".
    if (std::abs(margin) < 1e-9) return text + "on the limit)";
    return text + Short(std::abs(margin)) + (margin > 0 ? " µs inside)" : " µs outside)");
}

}  // namespace

std::vector<Verdict> Verdicts(const std::vector<RuleTally>& tallies, const SampleClock& clock) {
    std::vector<Verdict> verdicts;
    for (const RuleTally& tally : tallies) {
        auto at = std::find_if(verdicts.begin(), verdicts.end(), [&](const Verdict& v) {
            return v.standard == tally.rule->standard;
        });
        if (at == verdicts.end()) {
            Verdict verdict;
            verdict.standard = tally.rule->standard;
            verdicts.push_back(std::move(verdict));
            // push_back may move the vector's storage, which invalidates at, so it is taken anew.
            at = verdicts.end() - 1;
        }
        Verdict::Count& count = CountFor(*at, tally.rule->subject);
        const RuleStanding standing = Stand(tally, clock);
        if (standing.standing == Standing::Fails) {
            count.outside += tally.outside;
            at->standing = Standing::Fails;
        } else if (standing.standing == Standing::CannotTell) {
            at->unsure.push_back(Verdict::Unsure{tally, standing});
            // Standing only gets worse: Fails overwrites anything, but an unsure rule must not
            // soften a failure found earlier.
            if (at->standing == Standing::Meets) at->standing = Standing::CannotTell;
        }
        switch (tally.rule->subject) {
            case RuleSubject::AnyHalf:  // every half-bit passes this row once
            case RuleSubject::OneBitSkew:
            case RuleSubject::ZeroBit:
            case RuleSubject::Preamble:
            case RuleSubject::CutoutEnd:  // every cutout has an end; not all show their start
                // Rules on a part of the same items add to outside but not to checked. If 400 one
                // half-bits and 600 zero half-bits also raised it, 1,000 half-bits would read as
                // 2,000.
                count.checked += tally.checked;
                break;
            default:
                break;
        }
    }
    for (Verdict& verdict : verdicts) {
        // One cutout can break several rules: 8 and 7 outside among 10 cutouts sum to 15, which is
        // cut to 10.
        verdict.cutouts.outside = std::min(verdict.cutouts.outside, verdict.cutouts.checked);
    }
    return verdicts;
}

std::uint64_t Verdict::RateToTellHz() const {
    std::uint64_t hz = 0;
    // The highest of the rates, since the most demanding rule decides; 0 when no rule is unsure.
    for (const Unsure& u : unsure) hz = std::max(hz, u.standing.rateToTellHz);
    return hz;
}

std::string Verdict::Text(const SampleClock& clock) const {
    if (!Judged()) return "nothing to judge";
    if (standing == Standing::Meets) return "yes";
    if (standing == Standing::CannotTell) {
        std::string text = "cannot tell at this sample rate: ";
        const char* separator = "";
        for (const Unsure& u : unsure) {
            text += separator + UnsureText(u, clock);
            separator = ", ";
        }
        return text + "; " + Short(static_cast<double>(RateToTellHz()) / 1e6) +
               " MHz or more would tell";
    }
    std::string text = "no: ";
    const char* separator = "";
    // Kinds with nothing outside are left out, and the separator stays empty until the first one
    // is written.
    auto add = [&](const Count& count, const char* what) {
        if (count.outside == 0) return;
        text +=
            separator + Thousands(count.outside) + " of " + Thousands(count.checked) + " " + what;
        separator = ", ";
    };
    add(halfBits, "half-bits");
    add(bits, "bits");
    add(preambles, "preambles");
    add(cutouts, "cutouts");
    return text + " outside";
}

}  // namespace timing
