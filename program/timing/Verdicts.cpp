#include "timing/Verdicts.h"

#include <algorithm>

#include "timing/NumberText.h"

namespace timing {
namespace {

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

}  // namespace

std::vector<Verdict> Verdicts(const std::vector<RuleTally>& tallies) {
    std::vector<Verdict> verdicts;
    for (const RuleTally& tally : tallies) {
        auto at = std::find_if(verdicts.begin(), verdicts.end(), [&](const Verdict& v) {
            return v.standard == tally.rule->standard;
        });
        if (at == verdicts.end()) {
            verdicts.push_back(Verdict{tally.rule->standard, {}, {}, {}, {}});
            at = verdicts.end() - 1;
        }
        Verdict::Count& count = CountFor(*at, tally.rule->subject);
        count.outside += tally.outside;
        switch (tally.rule->subject) {
            case RuleSubject::AnyHalf:  // every half-bit passes this row once
            case RuleSubject::OneBitSkew:
            case RuleSubject::ZeroBit:
            case RuleSubject::Preamble:
            case RuleSubject::CutoutEnd:  // every cutout has an end; not all show their start
                count.checked += tally.checked;
                break;
            default:
                break;
        }
    }
    for (Verdict& verdict : verdicts) {
        verdict.cutouts.outside = std::min(verdict.cutouts.outside, verdict.cutouts.checked);
    }
    return verdicts;
}

std::string Verdict::Text() const {
    if (!Judged()) return "nothing to judge";
    if (Meets()) return "yes";
    std::string text = "no: ";
    const char* separator = "";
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
