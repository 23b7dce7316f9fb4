/*
 * Turns the analyzer's half-bit histograms into rows of one microsecond and prints them as text
 * bars. RowsOf cuts a range out of the counts and sums up what lies on either side; ClassRows
 * scales the rows to their largest count and has Row print each one, with the letters from
 * MarksFor. The row builders are separate from the printing, so the same numbers can be had
 * without the text.
 */
#include "timing/HistogramText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "timing/NumberText.h"

namespace timing {
namespace {

constexpr std::size_t BarColumns = 64;

// The standards' half-bit windows, one mark letter each, in µs.
struct WindowMark {
    char mark;
    const char* standard;
    std::uint64_t oneLow, oneHigh, zeroLow, zeroHigh;
};
// The order here is the order of the letters in each row. The legend in WriteHistogramText is
// written out separately, so a change here has to be made there too.
constexpr std::array<WindowMark, 4> Marks{{
    {'N', "NMRA S-9.1 command station", 55, 61, 95, 9900},
    {'D', "NMRA S-9.1 decoder", 52, 64, 90, 10000},
    {'R', "RCN-210 command station", 56, 60, 97, 114},
    {'T', "RCN-210 track", 55, 61, 95, 116},
}};

// Both ends of a window count as inside. A window that does not hold the width leaves a dot, so
// the result keeps one column per window: a one half-bit of 62 µs gives ".D..", a zero of 115 µs
// gives "ND.T".
std::string MarksFor(std::uint64_t us, bool zero) {
    std::string marks;
    for (const WindowMark& m : Marks) {
        const bool inside =
            zero ? (us >= m.zeroLow && us <= m.zeroHigh) : (us >= m.oneLow && us <= m.oneHigh);
        marks += inside ? m.mark : '.';
    }
    return marks;
}

void Row(std::ostream& out, const std::string& label, std::uint64_t count, const std::string& marks,
         std::uint64_t largest) {
    // Rounded up, so any count above zero shows at least one mark: 1 of 1,000 gives (64 + 999) /
    // 1000 = 1. The largest count fills all 64 columns.
    const std::size_t bar =
        largest == 0 ? 0 : static_cast<std::size_t>((count * BarColumns + largest - 1) / largest);
    char head[64];
    std::snprintf(head, sizeof head, "  %-9s %11s  %s  ", label.c_str(), Thousands(count).c_str(),
                  marks.c_str());
    out << head << std::string(bar, '#') << "\n";
}

// The counts are indexed by microsecond from 0, so high must lie within the range fetched here.
// more may be null; otherwise its counts are added bin by bin.
HistogramRows RowsOf(const WidthHistogram& histogram, const WidthHistogram* more,
                     std::uint64_t low, std::uint64_t high) {
    std::vector<std::uint64_t> counts = histogram.CountsByUs(0, WidthHistogram::CoarseLimitUs + 1);
    if (more) {
        const std::vector<std::uint64_t> extra =
            more->CountsByUs(0, WidthHistogram::CoarseLimitUs + 1);
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += extra[i];
    }
    const std::uint64_t total =
        histogram.Count() + (more ? more->Count() : 0);  // the overflow bin too
    HistogramRows rows;
    rows.fromUs = low;
    rows.toUs = high;
    for (std::uint64_t us = 0; us < low; ++us) rows.below += counts[us];
    std::uint64_t inside = 0;
    for (std::uint64_t us = low; us <= high; ++us) {
        rows.counts.push_back(counts[us]);
        inside += counts[us];
    }
    // Taken as the remainder of the total, so widths too long for a bin of their own are counted
    // here as well.
    rows.above = total - rows.below - inside;
    return rows;
}

// One class's rows from low to high µs, with what lies beyond in a row each side.
void ClassRows(std::ostream& out, const HistogramRows& rows, bool zero) {
    // The two outer rows take part in the scale, so a large count beyond the range shortens the
    // bars inside it. Each class has its own scale.
    std::uint64_t largest = std::max(rows.below, rows.above);
    for (const std::uint64_t count : rows.counts) largest = std::max(largest, count);
    Row(out, "< " + std::to_string(rows.fromUs) + " µs", rows.below, "    ", largest);
    for (std::uint64_t us = rows.fromUs; us <= rows.toUs; ++us) {
        Row(out, std::to_string(us) + " µs", rows.counts[us - rows.fromUs], MarksFor(us, zero),
            largest);
    }
    Row(out, "> " + std::to_string(rows.toUs) + " µs", rows.above, "    ", largest);
}

}  // namespace

HistogramRows OneHalfRows(const TimingAnalyzer& timing) {
    return RowsOf(timing.One().histogram, nullptr, 50, 66);
}

// Stretched halves wider than 120 µs all end up in the row above the range.
HistogramRows ZeroHalfRows(const TimingAnalyzer& timing) {
    return RowsOf(timing.Zero().histogram, &timing.StretchedZero().histogram, 88, 120);
}

void WriteHistogramText(const TimingAnalyzer& timing, std::ostream& out) {
    out << "half-bit widths, 1 µs a row; the letters are the windows that hold the width:\n"
        << "  N NMRA S-9.1 command station, D NMRA S-9.1 decoder, R RCN-210 command station, "
           "T RCN-210 track\n";
    out << " one half-bits\n";
    ClassRows(out, OneHalfRows(timing), false);
    out << " zero half-bits (stretched ones included)\n";
    ClassRows(out, ZeroHalfRows(timing), true);
}

}  // namespace timing
