/*
 * Reports the timing of a coarsely sampled capture, as text for a reader or as one JSON object.
 * Both forms draw on the same two sources: the PacketTiming statistics and the facts the caller
 * filled in. The text form is put together from one helper per line or block, while the JSON form
 * is written in one function straight to the stream. Both share the rule table, the unit
 * conversion and the sentence on what is left out. The sample rate must not be zero, since times
 * are found by dividing by it.
 */
#include "output/CoarseTimingReport.h"

#include <array>
#include <cstdio>

#include "capture/SampleRateText.h"
#include "timing/NumberText.h"

namespace app {

namespace {

using timing::Fixed;
using timing::Short;
using timing::Thousands;

// The preamble rules the packets can be judged by: a count of bits, not a
// width.
struct PreambleRule {
    const char* standard;
    const char* text;
    std::uint32_t bits;
    // After a RailCom cutout: the bits it counts for (RCN-211's 17 the end bit too).
    std::uint32_t cutoutBits;
};
// Both report forms loop over this table, so a new row shows up in each. The texts go into the
// JSON unescaped and must hold no quote or backslash.
constexpr std::array<PreambleRule, 3> PreambleRules{{
    {"NMRA S-9.1 command station", "preamble at least 14 bits", 14, 4},
    {"NMRA S-9.1 decoder", "preamble at least 10 bits", 10, 4},
    {"RCN-211", "preamble at least 17 bits", 17, 5},
}};

// Turns a count of samples into milliseconds: 250 samples at 50,000 Hz are 5 ms.
double Ms(const coarse::PacketTiming& t, double samples) {
    return samples * 1000.0 / t.SampleRate();
}

// One sample period is the resolution quoted: at 500,000 Hz that is 2 µs. The result is also used
// inside a JSON string, so keep it free of quotes and line breaks.
std::string LeftOut(const coarse::PacketTiming& t) {
    return "half-bit widths, bit skews and cutout edges are left out: at " +
           capture::SigrokRateText(t.SampleRate()) + " a width is known only to within " +
           Short(1e6 / t.SampleRate()) + " µs, more than the few microseconds the standards allow";
}

void PreambleLine(const coarse::PacketTiming& t, std::ostream& out) {
    const timing::RunningStats& bits = t.PreambleBits();
    out << "preambles: " << Thousands(bits.Count());
    // Without a preamble there is no shortest or longest to show, so the line ends after the
    // count.
    if (bits.Count() == 0) {
        out << "\n";
        return;
    }
    out << ", " << bits.Min() << " to " << bits.Max() << " bits:";
    for (std::size_t length = 0; length < coarse::PacketTiming::PreambleLengths; ++length) {
        const std::uint64_t count = t.PreambleCounts()[length];
        if (count == 0) continue;
        // The last slot is marked "+" because it also stands for longer preambles. Slots with no
        // preambles are skipped above.
        out << " " << length << (length + 1 == coarse::PacketTiming::PreambleLengths ? "+" : "")
            << " x" << Thousands(count);
    }
    out << "\n";
}

void PacketLines(const coarse::PacketTiming& t, const CoarseReportFacts& facts, std::ostream& out) {
    out << "packets:   " << Thousands(facts.packets.whole) << " read in full ("
        << Thousands(t.BadChecksums()) << " with a bad checksum), "
        << Thousands(facts.packets.broken) << " broken off, " << Thousands(facts.packets.cutOff)
        << " cut off by the end of the capture\n";
    // An empty capture lasts 0 seconds, and the test below then prints a rate of 0.0 instead of
    // dividing. Otherwise 300 packets in 2 seconds give 150.0.
    const double seconds = static_cast<double>(facts.samples) / t.SampleRate();
    out << "           " << Fixed(seconds > 0 ? t.Whole() / seconds : 0.0, 1) << " a second";
    if (t.Gaps().Count() > 0) {
        // The gaps are kept in samples, hence the conversion through Ms.
        out << "; end bit to next start bit " << Fixed(Ms(t, t.Gaps().Min()), 3) << " to "
            << Fixed(Ms(t, t.Gaps().Max()), 3) << " ms, mean " << Fixed(Ms(t, t.Gaps().Mean()), 3)
            << " ms";
    }
    out << "\nlead-in:   " << Thousands(t.LeadInSamples()) << " samples ("
        << Fixed(Ms(t, t.LeadInSamples()), 3) << " ms) before the first preamble"
        << (t.AnyPacket() ? "" : ": none found");
    if (t.LeadInPackets() > 0) {
        out << "; " << Thousands(t.LeadInPackets()) << " packet whose preamble the start cut";
    }
    out << "\n";
}

void CutoutLine(const coarse::PacketTiming& t, std::ostream& out) {
    const timing::RunningStats& levels = t.CutoutLevels();
    out << "cutouts:   ";
    if (levels.Count() == 0) {
        out << "none after the end bits\n";
        return;
    }
    // These levels are already in microseconds, unlike the gaps, and must not be converted again.
    out << Thousands(levels.Count())
        << " RailCom cutouts after end bits (not counted as faults); the long level they make "
        << levels.Min() << " to " << levels.Max() << " µs, mean " << Fixed(levels.Mean(), 1)
        << " µs (with the end bit's last half where the probe joins them)\n";
}

void DroppedLine(const coarse::PacketTiming& t, const CoarseReportFacts& facts,
                 std::ostream& out) {
    // The line depends on the option being given, not on its effect: with a limit set and nothing
    // dropped it still says 0 pulses.
    if (!facts.maxPulse) return;
    const auto us = [&](std::uint64_t samples) { return Short(samples * 1e6 / t.SampleRate()); };
    out << "dropped:   " << Thousands(facts.pulsesDropped) << " pulses up to "
        << us(*facts.maxPulse) << " µs before reading (--ignore-pulses)";
    if (facts.pulsesDropped) out << ", widest " << us(facts.widestDropped) << " µs";
    out << "\n";
}

void ComplianceLines(const coarse::PacketTiming& t, std::ostream& out) {
    char header[160];
    // The width 57 matches the rows below: two spaces of indent, 28 for the standard, a space and
    // 26 for the rule. Change them together or the number columns drift apart.
    std::snprintf(header, sizeof header, "%-57s %9s %9s\n", "compliance", "checked", "outside");
    out << header;
    // Each rule is checked against the same preambles, so this figure repeats in every row and
    // only the last column differs.
    const std::uint64_t checked = t.PreambleBits().Count();
    for (const PreambleRule& rule : PreambleRules) {
        char row[160];
        std::snprintf(row, sizeof row, "%-28s %-26s %9s %9s\n", rule.standard, rule.text,
                      Thousands(checked).c_str(), Thousands(t.PreamblesUnder(rule.bits, rule.cutoutBits)).c_str());
        out << "  " << row;
    }
    out << "  (" << LeftOut(t) << ")\n";
}

std::string JsonNumber(double value) {
    char text[32];
    // Ten significant digits without trailing zeros: 2.0 is written as "2" and a third as
    // "0.3333333333".
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace

void WriteCoarseTimingText(const coarse::PacketTiming& t, const CoarseReportFacts& facts,
                           std::ostream& out) {
    out << "timing of " << facts.source << "\n"
        << "capture:   " << Fixed(static_cast<double>(facts.samples) / t.SampleRate(), 6) << " s, "
        << Thousands(facts.edges) << " edges; resolution " << Short(1e6 / t.SampleRate())
        << " µs at " << capture::SigrokRateText(t.SampleRate()) << "\n"
        << "reader:    " << facts.notice << "\n\n";
    PreambleLine(t, out);
    PacketLines(t, facts, out);
    CutoutLine(t, out);
    DroppedLine(t, facts, out);
    out << "\n";
    ComplianceLines(t, out);
}

void WriteCoarseTimingJson(const coarse::PacketTiming& t, const CoarseReportFacts& facts,
                           std::ostream& out) {
    const timing::RunningStats& bits = t.PreambleBits();
    // The notice is written as it is, with no escaping, so it must not contain a quote, a
    // backslash or a control character.
    out << "{\"timing\":{\"sampleRate\":" << t.SampleRate()
        << ",\"resolutionUs\":" << JsonNumber(1e6 / t.SampleRate())
        << ",\"reader\":\"coarse\",\"notice\":\"" << facts.notice << "\"";
    out << ",\"samples\":" << facts.samples << ",\"edges\":" << facts.edges;
    out << ",\"preamble\":{\"minBits\":" << bits.Min() << ",\"maxBits\":" << bits.Max()
        << ",\"counts\":{";
    const char* separator = "";
    for (std::size_t length = 0; length < coarse::PacketTiming::PreambleLengths; ++length) {
        if (t.PreambleCounts()[length] == 0) continue;
        // The lengths are object keys and so need quotes. The last slot has no "+" here, unlike in
        // the text form.
        out << separator << "\"" << length << "\":" << t.PreambleCounts()[length];
        separator = ",";
    }
    const double seconds = static_cast<double>(facts.samples) / t.SampleRate();
    out << "}},\"packets\":{\"count\":" << t.Whole() << ",\"badChecksum\":" << t.BadChecksums()
        << ",\"whole\":" << facts.packets.whole << ",\"broken\":" << facts.packets.broken
        << ",\"cutOff\":" << facts.packets.cutOff
        << ",\"perSecond\":" << JsonNumber(seconds > 0 ? t.Whole() / seconds : 0.0) << "}";
    out << ",\"gapsMs\":{\"count\":" << t.Gaps().Count();
    // The count is written even when it is 0, but minimum, maximum and mean only when there is a
    // gap to take them from. The cutouts below follow the same pattern.
    if (t.Gaps().Count() > 0) {
        out << ",\"min\":" << JsonNumber(Ms(t, t.Gaps().Min()))
            << ",\"max\":" << JsonNumber(Ms(t, t.Gaps().Max()))
            << ",\"mean\":" << JsonNumber(Ms(t, t.Gaps().Mean()));
    }
    out << "},\"cutouts\":{\"count\":" << t.CutoutLevels().Count();
    if (t.CutoutLevels().Count() > 0) {
        out << ",\"levelUs\":{\"min\":" << t.CutoutLevels().Min()
            << ",\"max\":" << t.CutoutLevels().Max()
            << ",\"mean\":" << JsonNumber(t.CutoutLevels().Mean()) << "}";
    }
    out << "},\"leadInSamples\":" << t.LeadInSamples();
    if (t.LeadInPackets() > 0) out << ",\"leadInPackets\":" << t.LeadInPackets();
    // Present only when a pulse limit was set, so a consumer can tell 0 dropped from no filtering.
    if (facts.maxPulse) out << ",\"pulsesDropped\":" << facts.pulsesDropped;
    out << ",\"compliance\":[";
    // The separator was left as a comma by the preamble counts if any were written, so it is
    // cleared before the new array.
    separator = "";
    for (const PreambleRule& rule : PreambleRules) {
        out << separator << "{\"standard\":\"" << rule.standard << "\",\"rule\":\"" << rule.text
            << "\",\"checked\":" << bits.Count() << ",\"outside\":" << t.PreamblesUnder(rule.bits, rule.cutoutBits)
            << "}";
        separator = ",";
    }
    // Our own texts, UTF-8 with no quote, backslash or control byte: as they are.
    out << "],\"leftOut\":\"" << LeftOut(t) << "\"}}\n";
}

}  // namespace app
