/*
 * Writes the same totals in two forms, as text for a reader and as JSON members for a larger
 * report object. Both work from finished counts and from statistics held in samples, which are
 * turned into microseconds with usPerSample only as they are written. Which sections appear
 * depends on the detector, rails and ackSense flags, not on whether a count is zero. Statistics
 * with no entries are caught before a mean is taken, since that divides by the count. The rail
 * helpers derive each rail's own view from one pair of skews.
 */
#include "output/AnswerReport.h"

#include <cstdio>

#include "output/AnswerJson.h"

namespace app {

namespace {

std::string Us(double us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", us);
    return text;
}

// Gives the two counts and no percentage, so a whole of zero needs no special case and reads "0 of
// 0".
std::string Share(std::uint64_t part, std::uint64_t whole) {
    return std::to_string(part) + " of " + std::to_string(whole);
}

void PrintSkew(const char* name, const railcom::SkewStats& s, double usPerSample,
               std::ostream& out) {
    out << "  " << name;
    if (s.count == 0) {
        out << "none\n";
        return;
    }
    // A sum of 6 samples over 3 changes is a mean of 2, shown as 1.00 µs at 0.5 µs a sample. A
    // negative figure means that N changed before P.
    const double mean = static_cast<double>(s.sum) / static_cast<double>(s.count);
    out << s.count << " changes, N after P by " << Us(s.min * usPerSample) << " to "
        << Us(s.max * usPerSample) << " µs (mean " << Us(mean * usPerSample) << ")\n";
}

// With no entries the object is just {"count":0}: the minimum, maximum and mean are left out, so a
// reader must look at count first. RailJson uses the same form for widths.
void SkewJson(const railcom::SkewStats& s, double usPerSample, std::string& out) {
    out += "{\"count\":" + std::to_string(s.count);
    if (s.count) {
        const double mean = static_cast<double>(s.sum) / static_cast<double>(s.count);
        out += ",\"minUs\":" + Us(s.min * usPerSample) + ",\"maxUs\":" + Us(s.max * usPerSample) +
               ",\"meanUs\":" + Us(mean * usPerSample);
    }
    out += '}';
}

std::string SignedUs(double us) {
    char text[32];
    // The plus sign is forced, so that later (+2.00) and earlier (-2.00) are both marked.
    std::snprintf(text, sizeof text, "%+.2f", us);
    return text;
}

// The count must not be zero; PrintLag and PrintWidth return before they get here when it is.
double Mean(const railcom::SampleStats& s) {
    return static_cast<double>(s.sum) / static_cast<double>(s.count);
}

// "at N's fall +2.00 µs (+1.00 to +3.00)": a rail's edge against the other
// rail's opposite edge at the same polarity change, positive when later.
void PrintLag(const char* edge, const railcom::SampleStats& s, double usPerSample,
              std::ostream& out) {
    out << edge;
    if (s.count == 0) {
        out << " none";
        return;
    }
    out << ' ' << SignedUs(Mean(s) * usPerSample) << " µs (" << SignedUs(s.min * usPerSample)
        << " to " << SignedUs(s.max * usPerSample) << ")";
}

void PrintWidth(const char* name, const railcom::SampleStats& s, double usPerSample,
                std::ostream& out) {
    out << name;
    if (s.count == 0) {
        out << " none";
        return;
    }
    out << ' ' << Us(Mean(s) * usPerSample) << " µs (" << Us(s.min * usPerSample) << " to "
        << Us(s.max * usPerSample) << ", " << s.count << ")";
}

// One rail's edges against the other's, and how long it sat high and low.
void PrintRail(bool railP, const AnswerTotals& t, std::ostream& out) {
    const railcom::RailWidths& w = railP ? t.railWidthsP : t.railWidthsN;
    // Skews are N's edge minus P's: P's lag is their negation.
    const railcom::SampleStats rise = railP ? t.toPositive.Negated() : t.toNegative;
    // When P goes above N, P rises as N falls, so toPositive serves P's rise and N's fall, and
    // toNegative the other two. If N changes 3 samples after P on the way to positive, N's fall is
    // shown as +3 samples and P's rise as -3.
    const railcom::SampleStats fall = railP ? t.toNegative.Negated() : t.toPositive;
    const double u = t.usPerSample;
    out << "  rail " << (railP ? 'P' : 'N') << ":         ";
    PrintLag(railP ? "rises at N's fall" : "rises at P's fall", rise, u, out);
    PrintLag(railP ? ", falls at N's rise" : ", falls at P's rise", fall, u, out);
    out << "\n    high:         ";
    PrintWidth("one halves", w.highOne, u, out);
    PrintWidth(", zero halves", w.highZero, u, out);
    out << "\n    low:          ";
    PrintWidth("one halves", w.lowOne, u, out);
    PrintWidth(", zero halves", w.lowZero, u, out);
    out << "\n";
}

void RailJson(bool railP, const AnswerTotals& t, std::string& out) {
    const railcom::RailWidths& w = railP ? t.railWidthsP : t.railWidthsN;
    // The choice of skews must match the one in PrintRail, or the text and the JSON would disagree
    // about the same rail.
    const railcom::SampleStats rise = railP ? t.toPositive.Negated() : t.toNegative;
    const railcom::SampleStats fall = railP ? t.toNegative.Negated() : t.toPositive;
    const double u = t.usPerSample;
    out += "{\"rise\":";
    SkewJson(rise, u, out);
    out += ",\"fall\":";
    SkewJson(fall, u, out);
    out += ",\"high\":{\"one\":";
    SkewJson(w.highOne, u, out);
    out += ",\"zero\":";
    SkewJson(w.highZero, u, out);
    out += "},\"low\":{\"one\":";
    SkewJson(w.lowOne, u, out);
    out += ",\"zero\":";
    SkewJson(w.lowZero, u, out);
    out += "}}";
}

}  // namespace

void PrintAnswerReport(const AnswerTotals& t, std::ostream& out) {
    // Two rails are enough for this section without a detector: the cutouts and their faults are
    // still reported, only the lines on answers are left out.
    if (t.detector || t.rails) {
        out << "\nRailCom:\n";
        out << "  cutouts:        " << t.cutouts << ", " << Share(t.cutoutsInWindow, t.cutouts)
            << " start at 26-32 µs and end at 454-488 µs after the end bit";
        // The key has to be spelled as the fault's type word. These end bits are counted again in
        // the faults line below, which lists every type.
        if (const auto none = t.faults.find("no_cutout"); none != t.faults.end()) {
            out << "; " << none->second << (none->second == 1 ? " end bit" : " end bits")
                << " followed by none";
        }
        out << "\n";
        if (t.detector && !t.readable) {
            out << "  answers:        cannot be read at this rate (a 4 µs UART bit needs more "
                   "than 500 kHz)\n";
        } else if (t.detector) {
            out << "  answered:       " << Share(t.answered, t.cutouts) << " cutouts, " << t.bytes
                << " bytes, " << t.datagrams << " datagrams\n";
            out << "  channel 1:      " << Share(t.ch1InWindow, t.ch1Bytes)
                << " bytes inside 80-177 µs\n";
            out << "  channel 2:      " << Share(t.ch2InWindow, t.ch2Bytes)
                << " bytes inside 193-454 µs\n";
            for (const auto& [address, count] : t.addresses) {
                out << "  address " << address << ":     " << count << " answers in channel 1\n";
            }
        }
        // The cutouts' own faults are judged without the answers too.
        out << "  faults:         ";
        if (t.faults.empty()) out << "none";
        bool first = true;
        // The type words are printed as they are stored, in the map's order: two types with 2 and
        // 1 entries read as "2 first, 1 second" with their own words.
        for (const auto& [type, count] : t.faults) {
            out << (first ? "" : ", ") << count << " " << type;
            first = false;
        }
        out << "\n";
    }
    if (t.rails) {
        out << "\nRails:\n";
        PrintSkew("to P above N:   ", t.toPositive, t.usPerSample, out);
        PrintSkew("to N above P:   ", t.toNegative, t.usPerSample, out);
        out << "  between:        " << t.bothLow << " changes through both low, " << t.bothHigh
            << " through both high\n";
        out << "  quiet:          " << t.quietSpans
            << " stretches with both rails at one level (cutouts, track off)\n";
        PrintRail(true, t, out);
        PrintRail(false, t, out);
        out << "  probe:          each rail is seen crossing the probe's threshold, not its "
               "voltage: its rise and fall times cannot be shown, its edges are known to ±1 "
               "sample ("
            << Us(t.usPerSample) << " µs)\n";
    }
    // Stands apart from the RailCom section, so a run that only senses acknowledgements prints
    // this section alone.
    if (t.ackSense) {
        out << "\nAcknowledgements:\n";
        out << "  pulses:         " << t.pulses << ", " << t.pulsesInLength << " lasting 5-7 ms\n";
        out << "  operations:     " << t.operations << ", " << t.acknowledged << " acknowledged\n";
    }
}

void AppendAnswerReportJson(const AnswerTotals& t, std::string& out) {
    if (t.detector || t.rails || t.ackSense) {
        // Each section brings its own leading comma, so the caller's object must be open and
        // already hold a member.
        out += ',';
        AppendAnswerTotalsJson(out, t);
        out.pop_back();  // the totals' closing brace: the windows go in too
        // The last two braces close channel2 and then the railcom object whose own brace was taken
        // off above.
        out += ",\"cutoutsInWindow\":" + std::to_string(t.cutoutsInWindow) +
               ",\"channel1\":{\"bytes\":" + std::to_string(t.ch1Bytes) +
               ",\"inWindow\":" + std::to_string(t.ch1InWindow) + "}" +
               ",\"channel2\":{\"bytes\":" + std::to_string(t.ch2Bytes) +
               ",\"inWindow\":" + std::to_string(t.ch2InWindow) + "}}";
    }
    if (t.rails) {
        out += ",\"rails\":{\"toPositive\":";
        SkewJson(t.toPositive, t.usPerSample, out);
        out += ",\"toNegative\":";
        SkewJson(t.toNegative, t.usPerSample, out);
        out += ",\"bothLow\":" + std::to_string(t.bothLow) +
               ",\"bothHigh\":" + std::to_string(t.bothHigh) +
               ",\"quiet\":" + std::to_string(t.quietSpans) + ",\"P\":";
        RailJson(true, t, out);
        out += ",\"N\":";
        RailJson(false, t, out);
        // One sample is the finest step that the edges can be told apart by, so its length is
        // given as the resolution.
        out += ",\"resolutionUs\":" + Us(t.usPerSample) + "}";
    }
}

}  // namespace app
