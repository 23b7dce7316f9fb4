#include "timing/TimingPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "timing/NumberText.h"
#include "timing/RuleStanding.h"
#include "view/HtmlText.h"

namespace timing {
namespace {

constexpr int Width = 900;
constexpr int PanelHeight = 250;
constexpr int Left = 70;
constexpr int Right = 20;
constexpr int Top = 60;
constexpr int Gap = 80;
// A bar of a few counts beside thousands still shows: outliers are what a
// station builder looks for.
constexpr double ShortestBar = 3;

// A standard's window on one panel, drawn as a band.
struct Band {
    const char* label;
    double low, high;  // µs
    const char* colour;
    std::string verdict = {};  // the rules of this window: "yes", "no", "cannot tell"
};

struct Panel {
    std::string title;
    std::uint64_t fromUs, toUs;         // the axis, whole µs bins [from, to]
    std::vector<std::uint64_t> counts;  // one a µs from fromUs
    std::uint64_t total;                // all of the class, beyond the axis too
    std::vector<Band> bands;
};

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

Panel Histogram(const std::string& title, const WidthHistogram& histogram,
                const WidthHistogram* more, std::uint64_t fromUs, std::uint64_t toUs,
                std::vector<Band> bands) {
    Panel panel{title,
                fromUs,
                toUs,
                histogram.CountsByUs(fromUs, toUs + 1),
                histogram.Count() + (more ? more->Count() : 0),
                std::move(bands)};
    if (more) {
        const std::vector<std::uint64_t> extra = more->CountsByUs(fromUs, toUs + 1);
        for (std::size_t i = 0; i < extra.size(); ++i) panel.counts[i] += extra[i];
    }
    return panel;
}

constexpr int LegendRowHeight = 14;

std::string LegendLabel(const Band& band) {
    return std::string(band.label) + " µs" + (band.verdict.empty() ? "" : ": " + band.verdict);
}

// About 6 px a character at the label's size ("µ" is two bytes, one character).
double LegendItemWidth(const Band& band) {
    return 14 + 6.2 * static_cast<double>(LegendLabel(band).size() - 1) + 16;
}

// The row of each band's legend item: a row takes items while they fit the width.
std::vector<int> LegendRows(const Panel& panel) {
    std::vector<int> rows;
    double at = Left;
    int row = 0;
    for (const Band& band : panel.bands) {
        const double width = LegendItemWidth(band);
        if (at > Left && at + width - 16 > Width - Right) {
            ++row;
            at = Left;
        }
        rows.push_back(row);
        at += width;
    }
    return rows;
}

// The bands' colours, names and verdicts in rows under the panel's title, the
// last row at baseline, clear of the bars.
void DrawLegend(std::ostream& out, const Panel& panel, int baseline) {
    const std::vector<int> rows = LegendRows(panel);
    const int last = rows.empty() ? 0 : rows.back();
    double at = Left;
    for (std::size_t i = 0; i < panel.bands.size(); ++i) {
        const Band& band = panel.bands[i];
        if (i > 0 && rows[i] != rows[i - 1]) at = Left;
        const int y = baseline - (last - rows[i]) * LegendRowHeight;
        out << "<rect class=\"legend\" x=\"" << Num(at) << "\" y=\"" << y - 9
            << "\" width=\"10\" height=\"10\" fill=\"" << band.colour
            << "\" fill-opacity=\"0.45\"/>\n";
        out << "<text class=\"band-label\" x=\"" << Num(at + 14) << "\" y=\"" << y << "\">"
            << view::HtmlText(LegendLabel(band)) << "</text>\n";
        at += LegendItemWidth(band);
    }
}

void DrawPanel(std::ostream& out, const Panel& panel, int top) {
    const int plotWidth = Width - Left - Right;
    const int plotHeight = PanelHeight - 50;
    const double span = static_cast<double>(panel.toUs - panel.fromUs + 1);
    // Bar u stands centred on u: it holds the widths that read as u µs.
    auto x = [&](double us) {
        return Left + (us + 0.5 - static_cast<double>(panel.fromUs)) / span * plotWidth;
    };
    const std::uint64_t largest =
        std::max<std::uint64_t>(1, *std::max_element(panel.counts.begin(), panel.counts.end()));
    std::uint64_t shown = 0;
    for (std::uint64_t n : panel.counts) shown += n;

    out << "<g class=\"panel\">\n";
    // A legend of more rows lifts the title above them.
    const std::vector<int> rows = LegendRows(panel);
    const int extraRows = rows.empty() ? 0 : rows.back();
    out << "<text class=\"title\" x=\"" << Left << "\" y=\""
        << top - 30 - extraRows * LegendRowHeight << "\">"
        << view::HtmlText(panel.title) << ": " << Thousands(panel.total) << " in all, "
        << Thousands(shown) << " from " << panel.fromUs << " to " << panel.toUs << " µs";
    if (panel.total > shown) out << ", " << Thousands(panel.total - shown) << " off the axis";
    out << "</text>\n";
    DrawLegend(out, panel, top - 12);
    // Bands first, behind the bars; each a lane of its own height so all show.
    const int lanes = static_cast<int>(panel.bands.size());
    for (int i = 0; i < lanes; ++i) {
        const Band& band = panel.bands[static_cast<std::size_t>(i)];
        const double low = std::max(band.low, static_cast<double>(panel.fromUs)) - 0.5;
        const double high = std::min(band.high, static_cast<double>(panel.toUs)) + 0.5;
        if (high <= low) continue;
        const int laneTop = top + i * plotHeight / (2 * std::max(1, lanes));
        out << "<rect class=\"band\" x=\"" << Num(x(low)) << "\" y=\"" << laneTop << "\" width=\""
            << Num(x(high) - x(low)) << "\" height=\"" << top + plotHeight - laneTop << "\" fill=\""
            << band.colour << "\" fill-opacity=\"0.18\"><title>" << view::HtmlText(band.label)
            << "</title></rect>\n";
    }
    // One bar a microsecond.
    const double barWidth = plotWidth / span;
    for (std::size_t i = 0; i < panel.counts.size(); ++i) {
        if (panel.counts[i] == 0) continue;
        const double height = std::max(
            ShortestBar, static_cast<double>(panel.counts[i]) / largest * plotHeight);
        const std::uint64_t us = panel.fromUs + i;
        out << "<rect class=\"bar\" data-us=\"" << us << "\" data-count=\"" << panel.counts[i]
            << "\" x=\"" << Num(x(static_cast<double>(us) - 0.5) + 0.5) << "\" y=\""
            << Num(top + plotHeight - height) << "\" width=\"" << Num(std::max(1.0, barWidth - 1))
            << "\" height=\"" << Num(height) << "\" fill=\"#1f4e8c\"><title>" << us
            << " µs: " << Thousands(panel.counts[i]) << "</title></rect>\n";
    }
    // Axes: counts up the left, µs along the bottom with a tick every few µs.
    const int bottom = top + plotHeight;
    out << "<line class=\"axis\" x1=\"" << Left << "\" y1=\"" << bottom << "\" x2=\""
        << Left + plotWidth << "\" y2=\"" << bottom << "\" stroke=\"#333\"/>\n";
    out << "<line class=\"axis\" x1=\"" << Left << "\" y1=\"" << top << "\" x2=\"" << Left
        << "\" y2=\"" << bottom << "\" stroke=\"#333\"/>\n";
    const std::uint64_t step = span > 40 ? 5 : (span > 16 ? 2 : 1);
    for (std::uint64_t us = panel.fromUs; us <= panel.toUs; ++us) {
        if (us % step != 0) continue;
        const double at = x(static_cast<double>(us));
        out << "<line x1=\"" << Num(at) << "\" y1=\"" << bottom << "\" x2=\"" << Num(at)
            << "\" y2=\"" << bottom + 5 << "\" stroke=\"#333\"/>\n";
        out << "<text class=\"tick\" x=\"" << Num(at) << "\" y=\"" << bottom + 18
            << "\" text-anchor=\"middle\">" << us << "</text>\n";
    }
    out << "<text class=\"unit\" x=\"" << Left + plotWidth << "\" y=\"" << bottom + 34
        << "\" text-anchor=\"end\">µs</text>\n";
    out << "<text class=\"tick\" x=\"" << Left - 6 << "\" y=\"" << top + 4
        << "\" text-anchor=\"end\">" << Thousands(largest) << "</text>\n";
    out << "<text class=\"tick\" x=\"" << Left - 6 << "\" y=\"" << bottom
        << "\" text-anchor=\"end\">0</text>\n";
    out << "</g>\n";
}

// An axis around the widths seen, at least the standards' windows, at most wide
// enough to keep a bar a few pixels wide.
void Around(const RunningStats& stats, const SampleClock& clock, std::uint64_t low,
            std::uint64_t high, std::uint64_t limitLow, std::uint64_t limitHigh,
            std::uint64_t& from, std::uint64_t& to) {
    from = low;
    to = high;
    if (stats.Count() > 0) {
        from = std::min<std::uint64_t>(from, static_cast<std::uint64_t>(clock.Us(stats.Min())));
        to = std::max<std::uint64_t>(to, static_cast<std::uint64_t>(clock.Us(stats.Max())));
    }
    from = std::max(from, limitLow);
    to = std::min(to, limitHigh);
}

// The verdict of the rules whose window a band draws, the worst of them, as
// the report's rows say it once the resolution counts.
void JudgeBands(std::vector<Band>& bands, RuleSubject subject,
                const std::vector<RuleTally>& tallies, const SampleClock& clock) {
    for (Band& band : bands) {
        bool found = false;
        Standing worst = Standing::Meets;
        for (const RuleTally& tally : tallies) {
            const Rule& rule = *tally.rule;
            if (rule.subject != subject || tally.checked == 0) continue;
            if (static_cast<double>(rule.lowUs) != band.low ||
                static_cast<double>(rule.highUs) != band.high) {
                continue;
            }
            found = true;
            const Standing s = Stand(tally, clock).standing;
            if (s == Standing::Fails || (s == Standing::CannotTell && worst == Standing::Meets)) {
                worst = s;
            }
        }
        if (found) band.verdict = StandingWord(worst);
    }
}

}  // namespace

void WriteTimingPlot(const TimingAnalyzer& t, const std::string& title, std::ostream& out) {
    const SampleClock& clock = t.Clock();
    std::uint64_t oneFrom, oneTo, zeroFrom, zeroTo, skewFrom, skewTo;
    Around(t.One().stats, clock, 50, 66, 40, 76, oneFrom, oneTo);
    Around(t.Zero().stats, clock, 88, 120, 78, 160, zeroFrom, zeroTo);
    Around(t.OneSkew().widths.stats, clock, 0, 10, 0, 30, skewFrom, skewTo);
    skewFrom = 0;
    std::vector<Panel> panels{
        Histogram("one half-bits", t.One().histogram, nullptr, oneFrom, oneTo,
                  {{"NMRA, RCN decoder 52-64", 52, 64, "#2a9d8f"},
                   {"NMRA station, RCN track 55-61", 55, 61, "#e76f51"},
                   {"RCN station 56-60", 56, 60, "#8d5fd3"}}),
        Histogram("zero half-bits", t.Zero().histogram, &t.StretchedZero().histogram, zeroFrom,
                  zeroTo,
                  {{"NMRA decoder 90-10000", 90, 10000, "#2a9d8f"},
                   {"NMRA station 95-9900", 95, 9900, "#e76f51"},
                   {"RCN decoder 90-119", 90, 119, "#4c7fbf"},
                   {"RCN track 95-116", 95, 116, "#f4a261"},
                   {"RCN station 97-114", 97, 114, "#8d5fd3"}}),
        Histogram("one bit skew |first - second half|", t.OneSkew().widths.histogram, nullptr,
                  skewFrom, skewTo,
                  {{"decoder: within 6", 0, 6, "#2a9d8f"}, {"station: within 3", 0, 3, "#e76f51"}}),
    };
    const std::vector<RuleTally> tallies = t.Compliance();
    JudgeBands(panels[0].bands, RuleSubject::OneHalf, tallies, clock);
    JudgeBands(panels[1].bands, RuleSubject::ZeroHalf, tallies, clock);
    JudgeBands(panels[2].bands, RuleSubject::OneBitSkew, tallies, clock);
    const int height = Top + static_cast<int>(panels.size()) * (PanelHeight + Gap);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << Width << " " << height << "\" font-family=\"sans-serif\">\n"
        << "<style>.title{font-size:14px;font-weight:bold}.tick{font-size:11px}"
           ".band-label{font-size:11px}.unit{font-size:11px}</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text class=\"title\" x=\"" << Left << "\" y=\"24\">DCC timing of "
        << view::HtmlText(title) << " (resolution " << Short(clock.ResolutionUs())
        << " µs)</text>\n";
    int top = Top + 30;
    for (const Panel& panel : panels) {
        DrawPanel(out, panel, top);
        top += PanelHeight + Gap;
    }
    out << "</svg>\n";
}

}  // namespace timing
