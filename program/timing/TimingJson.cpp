/*
 * Turns a timing analysis into JSON text and writes it to a stream. WriteTimingJson lays down the
 * outer keys in a fixed order, and the helpers return the pieces as strings: Number and Quoted
 * make single values, while Stats, Skew, Preamble, Gaps, Glitches and Compliance make whole
 * objects or arrays. StandingJson differs, as it returns a fragment that continues an object its
 * caller has open. Widths come from the analyzer in samples and become microseconds or
 * milliseconds through its SampleClock, while positions stay sample numbers.
 */
#include "timing/TimingJson.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "timing/HistogramText.h"
#include "timing/Verdicts.h"

namespace timing {
namespace {

// Shortest text that reads back as the same double; finite only.
std::string Number(double value) {
    // JSON has no literal for infinity or NaN, so such a value is written as null to keep the
    // output parsable.
    if (!std::isfinite(value)) return "null";
    char text[40];
    // The longest result is a sign, ten digits, a point and an exponent such as e-308, well inside
    // 40 characters.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Taking the bytes as unsigned matters: as signed chars, the bytes of "µ" would be negative,
    // fall below 0x20 and be escaped. This way UTF-8 passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Stats(const WidthStats& w, const SampleClock& clock) {
    const RunningStats& s = w.stats;
    std::string out = "{\"count\":" + std::to_string(s.Count());
    // An empty class keeps the same keys with null values, so a reader can look them up without
    // testing count first.
    if (s.Count() == 0) {
        return out +
               ",\"minUs\":null,\"maxUs\":null,\"meanUs\":null,\"stdUs\":null,\"p01Us\":null,"
               "\"p50Us\":null,\"p99Us\":null}";
    }
    {
        // Min and Max are sample counts that the clock converts. Mean and Std need not be whole
        // samples, so they are multiplied by the length of one sample instead. The percentiles are
        // already in microseconds and must not be scaled again.
        out += ",\"minUs\":" + Number(clock.Us(s.Min())) +
               ",\"maxUs\":" + Number(clock.Us(s.Max())) +
               ",\"meanUs\":" + Number(clock.Us(1) * s.Mean()) +
               ",\"stdUs\":" + Number(clock.Us(1) * s.Std()) +
               ",\"p01Us\":" + Number(w.histogram.PercentileUs(0.01)) +
               ",\"p50Us\":" + Number(w.histogram.PercentileUs(0.50)) +
               ",\"p99Us\":" + Number(w.histogram.PercentileUs(0.99));
    }
    return out + "}";
}

std::string Skew(const SkewStats& skew, const SampleClock& clock) {
    const RunningStats& s = skew.widths.stats;
    return "{\"maxUs\":" + Number(clock.Us(s.Max())) +
           ",\"meanUs\":" + Number(clock.Us(1) * s.Mean()) +
           ",\"over3Us\":" + std::to_string(skew.Over3Count()) +
           ",\"over6Us\":" + std::to_string(skew.Over6Count()) + "}";
}

std::string Preamble(const TimingAnalyzer& t) {
    std::string out = "{\"minBits\":" + std::to_string(t.PreambleBits().Min()) +
                      ",\"maxBits\":" + std::to_string(t.PreambleBits().Max()) + ",\"counts\":{";
    // The separator is empty until the first item is written and a comma after that, so skipped
    // lengths leave no stray comma. The other lists here use the same scheme.
    const char* separator = "";
    for (std::size_t bits = 0; bits < TimingAnalyzer::PreambleLengths; ++bits) {
        // Lengths that did not occur are left out, so a reader must take a missing key as zero.
        if (t.PreambleCounts()[bits] == 0) continue;
        out += separator;
        out += "\"" + std::to_string(bits) + "\":" + std::to_string(t.PreambleCounts()[bits]);
        separator = ",";
    }
    out += "}";
    const RunningStats& after = t.PreambleBitsAfterCutout();
    // The afterCutout key is absent when there is nothing to report. Bits are plain counts and go
    // out as they are; the times are in samples and need the clock.
    if (after.Count() > 0) {
        const RunningStats& time = t.PreambleTimeAfterCutout();
        out += ",\"afterCutout\":{\"count\":" + std::to_string(after.Count()) +
               ",\"minBits\":" + std::to_string(after.Min()) +
               ",\"maxBits\":" + std::to_string(after.Max()) +
               ",\"minTimeUs\":" + Number(t.Clock().Us(time.Min())) +
               ",\"maxTimeUs\":" + Number(t.Clock().Us(time.Max())) + "}";
    }
    return out + "}";
}

// What the row's verdict is once the resolution counts, and by how much.
std::string StandingJson(const RuleTally& tally, const SampleClock& clock) {
    // The returned text starts with a comma and opens no brace, so it fits only after an earlier
    // member of an open object.
    const RuleStanding s = Stand(tally, clock);
    std::string out = ",\"verdict\":" + Quoted(StandingWord(s.standing));
    // Compliance uses this same test to write worst as null; change both together, or a row could
    // give a margin without a worst value.
    if (tally.checked == 0 || (tally.rule->subject == RuleSubject::AnyHalf && tally.outside == 0)) {
        return out;  // no worst value to measure a margin from
    }
    out += ",\"marginUs\":" + Number(s.marginUs) + ",\"uncertaintyUs\":" + Number(s.uncertaintyUs);
    // The sample rate that would settle the question is given only when the present one cannot.
    if (s.standing == Standing::CannotTell) {
        out += ",\"rateToTellHz\":" + std::to_string(s.rateToTellHz);
    }
    return out;
}

std::string VerdictsJson(const TimingAnalyzer& t, const std::vector<RuleTally>& tallies) {
    std::string out = "[";
    const char* separator = "";
    for (const Verdict& v : Verdicts(tallies, t.Clock())) {
        out += separator;
        // An unjudged standard gets its own words here, so that its standing is not read as a
        // result.
        out += "{\"standard\":" + Quoted(v.standard) + ",\"meets\":" +
               Quoted(v.Judged() ? StandingWord(v.standing) : "nothing to judge") +
               ",\"text\":" + Quoted(v.Text(t.Clock()));
        if (v.standing == Standing::CannotTell) {
            out += ",\"rateToTellHz\":" + std::to_string(v.RateToTellHz());
        }
        out += "}";
        separator = ",";
    }
    return out + "]";
}

// Builds one object for each tally in the analyzer's order. The tally's rule pointer is followed
// unchecked, so it must be set.
std::string Compliance(const TimingAnalyzer& t) {
    std::string out = "[";
    const char* separator = "";
    for (const RuleTally& tally : t.Compliance()) {
        out += separator;
        out += "{\"standard\":" + Quoted(tally.rule->standard) +
               ",\"rule\":" + Quoted(tally.rule->text) +
               ",\"checked\":" + std::to_string(tally.checked) +
               ",\"outside\":" + std::to_string(tally.outside) + ",\"worst\":";
        // No worst value: nothing checked, or a rule on what has no class met.
        if (tally.checked == 0 || (tally.rule->subject == RuleSubject::AnyHalf && tally.outside == 0)) {
            out += "null";
        } else if (tally.InSamples()) {
            // The key inside worst tells the unit: us for a width converted from samples, bits for
            // a plain count.
            out += "{\"us\":" + Number(t.Clock().Us(tally.worstValue)) +
                   ",\"sample\":" + std::to_string(tally.worstSample) + "}";
        } else {
            // A preamble's length is a count of bits, not a time.
            out += "{\"bits\":" + std::to_string(tally.worstValue) +
                   ",\"sample\":" + std::to_string(tally.worstSample) + "}";
        }
        // No comma is added here because StandingJson brings its own; the brace closes the row's
        // object.
        out += StandingJson(tally, t.Clock()) + "}";
        separator = ",";
    }
    return out + "]";
}

std::string Glitches(const TimingAnalyzer& t) {
    // The count covers the glitches found, while the list holds only what FirstGlitches kept, so
    // count can be larger than the list is long.
    std::string out = "{\"count\":" + std::to_string(t.GlitchCount()) +
                      ",\"maxUs\":" + Number(t.Clock().Us(t.WidestGlitch())) + ",\"first\":[";
    const char* separator = "";
    for (const Glitch& glitch : t.FirstGlitches()) {
        out += separator;
        out += "{\"sample\":" + std::to_string(glitch.sample) +
               ",\"us\":" + Number(t.Clock().Us(glitch.width)) + "}";
        separator = ",";
    }
    return out + "]}";
}

// From an end bit to the next packet's start bit, as the text gives it.
std::string Gaps(const TimingAnalyzer& t) {
    const RunningStats& gaps = t.Gaps();
    std::string out = "{\"count\":" + std::to_string(gaps.Count());
    // With no gaps only the count is written, without the null members that Stats gives.
    if (gaps.Count() > 0) {
        const SampleClock& clock = t.Clock();
        // Us gives microseconds and the caller's key is gapsMs, hence the division: 5000 µs is
        // written as 5.
        out += ",\"min\":" + Number(clock.Us(gaps.Min()) / 1000) +
               ",\"max\":" + Number(clock.Us(gaps.Max()) / 1000) +
               ",\"mean\":" + Number(clock.Us(1) * gaps.Mean() / 1000);
    }
    return out + "}";
}


// The histogram rows the text report draws, as numbers.
std::string RowsJson(const HistogramRows& rows) {
    std::string out = "{\"fromUs\":" + std::to_string(rows.fromUs) +
                      ",\"toUs\":" + std::to_string(rows.toUs) +
                      ",\"below\":" + std::to_string(rows.below) + ",\"counts\":[";
    const char* separator = "";
    for (const std::uint64_t count : rows.counts) {
        // Adding the const char* to a std::string makes a new string, so this is concatenation and
        // not pointer arithmetic.
        out += separator + std::to_string(count);
        separator = ",";
    }
    return out + "],\"above\":" + std::to_string(rows.above) + "}";
}

}  // namespace

void WriteTimingJson(const TimingAnalyzer& t, const ReportContext& context, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    // An empty capture gives zero seconds; the rate below is then written as 0 instead of dividing
    // by zero.
    const double seconds = clock.Seconds(t.TotalSamples());
    // Counts go straight to the stream and follow its formatting flags, so it should arrive in
    // plain decimal mode. Doubles are turned into text by Number first and do not depend on those
    // flags.
    out << "{\"timing\":{\"sampleRate\":" << clock.Rate()
        << ",\"resolutionUs\":" << Number(clock.ResolutionUs())
        << ",\"halfBits\":{\"one\":" << Stats(t.One(), clock)
        << ",\"zero\":" << Stats(t.Zero(), clock)
        << ",\"stretchedZero\":" << Stats(t.StretchedZero(), clock)
        << ",\"inPackets\":" << t.HalfBitsInPackets() << "}"
        << ",\"skew\":{\"one\":" << Skew(t.OneSkew(), clock)
        << ",\"zero\":" << Skew(t.ZeroSkew(), clock) << "}"
        << ",\"preamble\":" << Preamble(t) << ",\"packets\":{\"count\":" << t.Packets()
        << ",\"perSecond\":" << Number(seconds > 0 ? t.Packets() / seconds : 0.0)
        << ",\"sameAddressUnder5ms\":" << t.SameAddressUnder5ms()
        << ",\"whole\":" << context.packets.whole << ",\"broken\":" << context.packets.broken
        << ",\"cutOff\":" << context.packets.cutOff << ",\"leadIn\":" << t.LeadInPackets() << "}"
        << ",\"gapsMs\":" << Gaps(t) << ",\"compliance\":" << Compliance(t)
        << ",\"verdicts\":" << VerdictsJson(t, t.Compliance()) << ",\"cutouts\":{\"count\":" << t.Cutouts()
        << ",\"startUs\":" << Stats(t.CutoutStart(), clock)
        << ",\"lengthUs\":" << Stats(t.CutoutEnd(), clock) << "}"
        << ",\"glitches\":" << Glitches(t) << ",\"leadInSamples\":" << t.LeadInSamples()
        << ",\"leadInHalfBits\":" << t.LeadInHalfBits()
        << ",\"histograms\":{\"one\":" << RowsJson(OneHalfRows(t))
        << ",\"zero\":" << RowsJson(ZeroHalfRows(t)) << "}";
    // These keys exist only when a pulse limit was set, which lets a reader tell "no filter" from
    // "filter on, nothing dropped".
    if (context.maxPulse) {
        out << ",\"pulsesDropped\":" << context.pulsesDropped
            << ",\"droppedUpToUs\":" << Number(clock.Us(*context.maxPulse))
            << ",\"widestDroppedUs\":" << Number(clock.Us(context.widestDropped));
    }
    // Closes the timing object and then the outer one; the newline ends the single line of output.
    out << "}}\n";
}

}  // namespace timing
