/*
 * Prints a timing analysis as a plain text report laid out for a terminal. WriteTimingText fixes
 * the order of the sections; each section function writes straight to the stream and ends its own
 * last line, and the blank lines between blocks are added by WriteTimingText. L and R pad the
 * table cells by columns, so a header and its rows line up only while their widths agree. The
 * microsecondRows flag of the context decides whether the fine width tables and the histogram
 * appear, and makes Compliance drop the matching rows.
 */
#include "timing/TimingText.h"

#include <string>
#include <string_view>

#include "timing/HistogramText.h"
#include "timing/NumberText.h"
#include "timing/Verdicts.h"

namespace timing {
namespace {

// Columns a text takes in a terminal: UTF-8 continuation bytes take none.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    // Continuation bytes have the top bits 10. "µs" is three bytes, C2 B5 73, and only B5 is
    // skipped, which gives two columns.
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80 ? 1 : 0;
    return columns;
}

// Left- and right-aligned cells of a width in columns.
std::string L(const std::string& text, std::size_t width) {
    const std::size_t used = Columns(text);
    // Text wider than the cell is kept whole and pushes the later cells right. The comparison also
    // keeps the unsigned subtraction from wrapping round to a huge padding.
    return text + std::string(used < width ? width - used : 0, ' ');
}
std::string R(const std::string& text, std::size_t width) {
    const std::size_t used = Columns(text);
    return std::string(used < width ? width - used : 0, ' ') + text;
}

// Returns the bare number; callers add the unit or have it in their table header.
std::string Us(const SampleClock& clock, std::uint64_t samples) {
    return Short(clock.Us(samples));
}

std::string Seconds(const SampleClock& clock, std::uint64_t sample) {
    return Fixed(clock.Seconds(sample), 6);
}

void StatsRow(std::ostream& out, const char* label, const WidthStats& w, const SampleClock& clock) {
    const RunningStats& s = w.stats;
    // The indent of 2 and the label's 26 make up the 28 columns of the first header cell in
    // HalfBits. The other widths must match that header one by one.
    out << "  " << L(label, 26) << R(Thousands(s.Count()), 10);
    // An empty class shows its count of 0 and leaves the other cells blank, as it has no smallest
    // or largest width.
    if (s.Count() > 0) {
        out << R(Us(clock, s.Min()), 8) << R(Us(clock, s.Max()), 8)
            << R(Fixed(clock.Us(1) * s.Mean(), 2), 9) << R(Fixed(clock.Us(1) * s.Std(), 2), 8)
            << R(Short(w.histogram.PercentileUs(0.01)), 8)
            << R(Short(w.histogram.PercentileUs(0.50)), 8)
            << R(Short(w.histogram.PercentileUs(0.99)), 8);
    }
    out << "\n";
}

void HalfBits(const TimingAnalyzer& t, std::ostream& out) {
    // The cells add up to 95 columns, which fits a 100-column terminal.
    out << L("half-bits [µs]", 28) << R("count", 10) << R("min", 8) << R("max", 8) << R("mean", 9)
        << R("std", 8) << R("p01", 8) << R("p50", 8) << R("p99", 8) << "\n";
    StatsRow(out, "one", t.One(), t.Clock());
    StatsRow(out, "zero", t.Zero(), t.Clock());
    StatsRow(out, "stretched zero (> 119 µs)", t.StretchedZero(), t.Clock());
    // Half-bits that fit no class are only counted, so this row ends after its count.
    out << "  " << L("neither one nor zero", 26) << R(Thousands(t.Unclassed()), 10) << "\n";
}

void SkewRow(std::ostream& out, const char* label, const SkewStats& skew,
             const SampleClock& clock) {
    const RunningStats& s = skew.widths.stats;
    // The cell widths 26, 10, 8, 9, 12 and 12 repeat those of the header in Skews, with the 2 of
    // indent added to the first.
    out << "  " << L(label, 26) << R(Thousands(s.Count()), 10) << R(Us(clock, s.Max()), 8)
        << R(Fixed(clock.Us(1) * s.Mean(), 2), 9) << R(Thousands(skew.Over3Count()), 12)
        << R(Thousands(skew.Over6Count()), 12) << "\n";
}

void Skews(const TimingAnalyzer& t, std::ostream& out) {
    out << L("bit skew [µs]", 28) << R("bits", 10) << R("max", 8) << R("mean", 9)
        << R("over 3 µs", 12) << R("over 6 µs", 12) << "\n";
    SkewRow(out, "one", t.OneSkew(), t.Clock());
    SkewRow(out, "zero (not stretched)", t.ZeroSkew(), t.Clock());
}

// Both figures of a preamble after a cutout: the bits a decoder sees after
// it, and the time from the end bit to the start bit that the cutout is part
// of, in one-bit times of 116 µs.
void PreamblesAfterCutouts(const TimingAnalyzer& t, std::ostream& out) {
    const RunningStats& bits = t.PreambleBitsAfterCutout();
    // Without cutouts the line is left out entirely; Preambles has already ended its own line by
    // then.
    if (bits.Count() == 0) return;
    const RunningStats& time = t.PreambleTimeAfterCutout();
    const SampleClock& clock = t.Clock();
    // A time of 1856 µs, for example, is 16 one-bit times.
    constexpr double OneBitUs = 116;
    out << "           " << Thousands(bits.Count()) << " after a RailCom cutout: " << bits.Min()
        << " to " << bits.Max() << " bits seen after it; end bit to start bit "
        << Fixed(clock.Us(time.Min()) / OneBitUs, 1) << " to "
        << Fixed(clock.Us(time.Max()) / OneBitUs, 1) << " one-bit times ("
        << Us(clock, time.Min()) << " to " << Us(clock, time.Max()) << " µs)\n";
}

void Preambles(const TimingAnalyzer& t, std::ostream& out) {
    const RunningStats& bits = t.PreambleBits();
    out << "preambles: " << Thousands(bits.Count());
    // With no preambles there is no range to print, so the line ends after the count.
    if (bits.Count() == 0) {
        out << "\n";
        return;
    }
    out << ", " << bits.Min() << " to " << bits.Max() << " bits:";
    // An assumed width for the text already on the line, not a measured one; it only decides where
    // the first break falls.
    std::size_t column = 40;
    for (std::size_t length = 0; length < TimingAnalyzer::PreambleLengths; ++length) {
        const std::uint64_t count = t.PreambleCounts()[length];
        if (count == 0) continue;
        // The last slot is marked with a plus, as in "N+", to set it apart from the exact lengths
        // before it.
        const std::string item = " " + std::to_string(length) +
                                 (length + 1 == TimingAnalyzer::PreambleLengths ? "+" : "") + " x" +
                                 Thousands(count);
        // The item is measured before it is written, so a break falls between items and never
        // inside one.
        if (column + item.size() > 96) {
            out << "\n          ";
            // Matches the ten spaces just written. Each item starts with its own space, so the
            // text lines up with what follows "preambles: " above.
            column = 10;
        }
        out << item;
        column += item.size();
    }
    out << "\n";
    PreamblesAfterCutouts(t, out);
}

void Packets(const TimingAnalyzer& t, const ReportContext& context, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    const PacketEndings& ended = context.packets;
    // Two separate tallies are shown: the context tells how reading each packet ended, while the
    // analyzer tells how many it measured and how many fell into the lead-in. They need not add up
    // to each other.
    out << "packets:   " << Thousands(ended.whole) << " read in full, " << Thousands(ended.broken)
        << " broken off, " << Thousands(ended.cutOff) << " cut off by the end of the capture\n"
        << "           " << Thousands(t.Packets()) << " measured after the lead-in, "
        << Thousands(t.LeadInPackets()) << " in the lead-in\n";
    const double seconds = clock.Seconds(t.TotalSamples());
    // A capture of no length prints a rate of 0 instead of dividing by zero.
    out << "           " << Fixed(seconds > 0 ? t.Packets() / seconds : 0.0, 1) << " a second";
    if (t.Gaps().Count() > 0) {
        // The clock gives microseconds and the line is in milliseconds, so 5000 µs becomes 5 ms.
        out << "; end bit to next start bit " << Fixed(clock.Us(t.Gaps().Min()) / 1000, 3) << " to "
            << Fixed(clock.Us(t.Gaps().Max()) / 1000, 3) << " ms, mean "
            << Fixed(clock.Us(1) * t.Gaps().Mean() / 1000, 3) << " ms";
    }
    out << "\n           " << Thousands(t.SameAddressUnder5ms())
        << " packets to a loco address under 5 ms after its last one\n";
    // If no preamble was met, ": none found" is added, since the lead-in then has no end.
    out << "lead-in:   " << Thousands(t.LeadInSamples()) << " samples ("
        << Fixed(clock.Us(t.LeadInSamples()) / 1000, 3) << " ms, " << Thousands(t.LeadInHalfBits())
        << (t.LeadInHalfBits() == 1 ? " half-bit" : " half-bits")
        << ") before the first preamble"
        << (t.LeadInEnded() ? "" : ": none found") << "\n";
}

void Cutouts(const TimingAnalyzer& t, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    out << "cutouts:   ";
    // Returning here keeps the minimum and maximum of empty statistics from being printed below.
    if (t.Cutouts() == 0) {
        out << "none after the end bits\n";
        return;
    }
    out << Thousands(t.Cutouts()) << " RailCom cutouts after end bits (not counted as faults)";
    const RunningStats& start = t.CutoutStart().stats;
    const RunningStats& end = t.CutoutEnd().stats;
    out << "\n           end " << Us(clock, end.Min()) << " to " << Us(clock, end.Max())
        << " µs after the end bit, mean " << Fixed(clock.Us(1) * end.Mean(), 1) << " µs";
    // The start has its own count because it can go unseen while the end is measured; "seen on"
    // gives the number of cutouts behind the range.
    if (start.Count() > 0) {
        out << "; start " << Us(clock, start.Min()) << " to " << Us(clock, start.Max())
            << " µs (seen on " << Thousands(start.Count()) << ")";
    } else {
        out << "; the start is not seen (the cutout reads as the level before it)";
    }
    out << "\n";
}

void Glitches(const TimingAnalyzer& t, const ReportContext& context, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    out << "glitches:  ";
    if (t.GlitchCount() == 0) {
        out << "no pulse under 20 µs\n";
    } else {
        out << Thousands(t.GlitchCount()) << " pulses under 20 µs, widest "
            << Us(clock, t.WidestGlitch()) << " µs";
        // Starting beyond the limit of 96 makes the first item open a new line, below the summary.
        std::size_t column = 100;
        for (const Glitch& glitch : t.FirstGlitches()) {
            const std::string item =
                "  " + Seconds(clock, glitch.sample) + " s " + Us(clock, glitch.width) + " µs";
            if (column + item.size() > 96) {
                out << "\n          ";
                column = 10;
            }
            out << item;
            column += item.size();
        }
        // The list holds only the first glitches, so the remainder is given as a number; the test
        // also keeps the unsigned subtraction from wrapping.
        if (t.GlitchCount() > t.FirstGlitches().size()) {
            out << "\n           and " << Thousands(t.GlitchCount() - t.FirstGlitches().size())
                << " more";
        }
        out << "\n";
    }
    // Shown whenever a pulse limit was set, even if it dropped nothing, and independent of the
    // glitch count above.
    if (context.maxPulse) {
        out << "dropped:   " << Thousands(context.pulsesDropped) << " pulses up to "
            << Us(clock, *context.maxPulse) << " µs before decoding (--ignore-pulses)";
        if (context.pulsesDropped) out << ", widest " << Us(clock, context.widestDropped) << " µs";
        out << "\n";
    }
}

// Names the subjects whose limits are so few microseconds apart that a coarse sample rate cannot
// judge them. A subject not listed here keeps its row in Compliance at any rate, so a new one has
// to be considered here.
bool MicrosecondRule(RuleSubject subject) {
    return subject == RuleSubject::OneHalf || subject == RuleSubject::ZeroHalf ||
           subject == RuleSubject::OneBitSkew || subject == RuleSubject::CutoutStart ||
           subject == RuleSubject::CutoutEnd;
}

std::string Worst(const RuleTally& tally, const SampleClock& clock) {
    // A row that only counts what has no class has no worst value to show.
    if (tally.checked == 0 || (tally.rule->subject == RuleSubject::AnyHalf && tally.outside == 0)) {
        // Compliance compares against this exact text to blank the time column too, so the two
        // must change together.
        return "-";
    }
    if (!tally.InSamples()) return std::to_string(tally.worstValue) + " bits";
    return Us(clock, tally.worstValue) + " µs";
}

// A line for a 100-column terminal: past that it goes on, indented, after
// the last ", ", "; " or ": " that fits.
void Wrapped(const std::string& line, std::ostream& out) {
    // Hides the function Columns inside this one, which is why the lambda below counts for itself.
    // The lambda also takes a string_view, so the rest can be measured without a copy.
    constexpr std::size_t Columns = 100;
    constexpr const char* Indent = "    ";
    std::string_view rest = line;
    std::size_t room = Columns;
    // Columns, not bytes: "µ" is two bytes and one column.
    auto columns = [](std::string_view text) {
        std::size_t n = 0;
        for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
        return n;
    };
    auto lastBreak = [&](std::string_view text) {
        std::size_t cut = std::string_view::npos;
        std::size_t used = 0;
        // Stopping one byte short keeps text[i + 1] in range. A mark in the last column of the
        // room still counts, so a line may fill it exactly.
        for (std::size_t i = 0; i + 1 < text.size() && used < room; ++i) {
            used += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
            const char c = text[i];
            // Later matches overwrite earlier ones, which leaves the last break that fits. The
            // space is required, so a comma or colon inside a number does not split it.
            if ((c == ',' || c == ';' || c == ':') && text[i + 1] == ' ') cut = i;
        }
        return cut;
    };
    while (columns(rest) > room) {
        const std::size_t cut = lastBreak(rest);
        // With nowhere to break, the rest is written as one overlong line instead of looping
        // forever.
        if (cut == std::string_view::npos) break;
        // The mark stays at the end of this line and the space after it is dropped. At least two
        // bytes go in each round, so the loop ends.
        out << rest.substr(0, cut + 1) << "\n" << Indent;
        rest.remove_prefix(cut + 2);
        // Later lines carry the indent of 4, which leaves them 96 columns for text.
        room = Columns - 4;
    }
    out << rest << "\n";
}

void Compliance(const TimingAnalyzer& t, const ReportContext& context, std::ostream& out) {
    const std::vector<RuleTally> tallies = t.Compliance();
    out << L("compliance", 50) << R("checked", 11) << R("outside", 10) << R("worst", 11)
        << R("at [s]", 13) << "\n";
    std::string standard;
    for (const RuleTally& tally : tallies) {
        // Skipping comes before the heading is written, so a standard whose rows are all left out
        // gets no heading.
        if (!context.microsecondRows && MicrosecondRule(tally.rule->subject)) continue;
        // A heading is printed when the standard changes from the row before, so the tallies of
        // one standard must stand next to each other or its heading repeats.
        if (tally.rule->standard != standard) {
            standard = tally.rule->standard;
            out << standard << "\n";
        }
        // The indent of 2 and the 48 of the text fill the header's first cell of 50.
        out << "  " << L(tally.rule->text, 48) << R(Thousands(tally.checked), 11)
            << R(Thousands(tally.outside), 10) << R(Worst(tally, t.Clock()), 11)
            << R(Worst(tally, t.Clock()) == "-" ? "-" : Seconds(t.Clock(), tally.worstSample), 13)
            << "\n";
    }
    if (!context.microsecondRows) {
        out << "  (rows of a few microseconds left out: the sample rate cannot resolve them)\n";
    }
    out << "  (a preamble right after an end bit counts that end bit, as the standards allow)\n";
    if (t.PreambleBitsAfterCutout().Count() > 0) {
        out << "  (after a RailCom cutout the cutout counts for 4 preamble bits, as RCN-217 has "
               "it;\n   RCN-211's 17 also counts the end bit before it)\n";
    }
    // The verdicts are drawn from the full set of tallies, including rows left out of the table
    // above.
    for (const Verdict& verdict : Verdicts(tallies, t.Clock())) {
        Wrapped("meets " + verdict.standard + " timing: " + verdict.Text(t.Clock()), out);
    }
}

}  // namespace

void WriteTimingText(const TimingAnalyzer& t, const ReportContext& context, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    out << "timing of " << context.source << "\n"
        << "capture:   " << Fixed(clock.Seconds(t.TotalSamples()), 6) << " s, "
        << Thousands(t.Edges()) << " edges; resolution " << Short(clock.ResolutionUs()) << " µs at "
        << Short(clock.Rate() / 1e6) << " MHz\n\n";
    // Compliance tests the same flag for its rows, so a capture too coarse for these tables loses
    // the matching rules as well.
    if (context.microsecondRows) {
        HalfBits(t, out);
        out << "\n";
        Skews(t, out);
        out << "\n";
    }
    Preambles(t, out);
    Packets(t, context, out);
    Cutouts(t, out);
    Glitches(t, context, out);
    out << "\n";
    Compliance(t, context, out);
    // The histogram comes last and, like the tables, only when the sample rate can resolve single
    // microseconds.
    if (context.microsecondRows) {
        out << "\n";
        WriteHistogramText(t, out);
    }
}

}  // namespace timing
