/*
 * Turns the Summary of a finished run into a timing report on one stream, then deals with the
 * plot. WriteSummary chooses between the measured and the coarse report; each copies its facts
 * into a plain struct and passes that to the text or JSON writers. JSON that needs extra fields is
 * first written to a string and the fields are spliced in. The report is flushed before the plot
 * is touched, so a plot that throws does not hold the report back.
 */
#include "output/TimingReport.h"

#include <iostream>
#include <sstream>

#include "capture/SampleRateText.h"
#include "commands/UserError.h"
#include "output/AnswerReport.h"
#include "output/CoarseTimingReport.h"
#include "output/SummaryText.h"
#include "timing/TimingAnalyzer.h"
#include "timing/TimingJson.h"
#include "timing/TimingPlot.h"
#include "timing/TimingText.h"

namespace app {

namespace {

// Still one object when interrupted, the interruption first among its
// fields, named as in the summary of decode --json.
void WriteJson(const timing::TimingAnalyzer& analyzer, const timing::ReportContext& context,
               const std::optional<Interruption>& stop, std::ostream& out) {
    if (!stop) {
        timing::WriteTimingJson(analyzer, context, out);
        return;
    }
    std::ostringstream whole;
    timing::WriteTimingJson(analyzer, context, whole);
    const std::string text = whole.str();
    // Splits just after the first brace: {"a":1} stopped at sample 500 becomes
    // {"interrupted":true,"interruptedAt":500,"a":1}. The comma written before the rest relies on
    // the report having a field of its own.
    const std::size_t open = text.find('{') + 1;
    out << text.substr(0, open) << "\"interrupted\":true,\"interruptedAt\":" << stop->atSample
        << "," << text.substr(open);
}

// The answers' section goes inside the report's one object.
std::string WithAnswers(std::string report, const AnswerTotals& totals) {
    // The last brace closes the outer object. Nothing is put between the report's fields and the
    // answers here, so the appended text must bring its own separator.
    const std::size_t close = report.rfind('}');
    std::string answers;
    AppendAnswerReportJson(totals, answers);
    report.insert(close, answers);
    return report;
}

// Without a tally the endings keep their default values.
timing::PacketEndings EndingsOf(const Summary& summary) {
    timing::PacketEndings endings;
    if (summary.tally) {
        endings.whole = summary.tally->whole;
        endings.broken = summary.tally->broken;
        endings.cutOff = summary.tally->cutOff;
    }
    return endings;
}

}  // namespace

PlotFile::PlotFile(const std::string& path) : path(path) {
    // An empty path means no plot was asked for: nothing is opened, and Refuse and Write return at
    // once.
    if (path.empty()) return;
    try {
        temporary.emplace(path);
        file.open(temporary->Path(), std::ios::out | std::ios::trunc);
    } catch (const UserError&) {
        // said below, as when the file cannot be opened
    }
    if (!file.is_open()) {
        throw UserError(path +
                        ": cannot write the plot there; give --plot a path in a "
                        "folder you can write to");
    }
}

// The temporary file is never committed on this path, so its destructor removes it.
void PlotFile::Refuse(U32 rateHz) {
    if (path.empty()) return;
    throw UserError(path + ": no plot at " + capture::SigrokRateText(rateHz) +
                    ": it draws half-bit widths against windows of a few microseconds, which "
                    "this rate cannot resolve; leave out --plot");
}

void PlotFile::Write(const timing::TimingAnalyzer& timing, const std::string& title) {
    if (path.empty()) return;
    timing::WriteTimingPlot(timing, title, file);
    // Closing writes out what is still buffered, so a full disk may show only now. The stream is
    // therefore tested after the close and before Commit(), which keeps a partial plot from taking
    // the final name.
    file.close();
    if (!file) throw UserError(path + ": the plot could not be written whole (disk full?)");
    temporary->Commit();
}

TimingReport::TimingReport(std::ostream& out, bool json, const std::string& plotPath)
    : out(out), json(json), plot(plotPath) {}

void TimingReport::WriteSummary(const Summary& summary) {
    if (summary.inputStillOpen) {
        std::cerr << "railsnoop: interrupted while the input was still open: nothing to report\n";
        return;
    }
    if (summary.Coarse()) {
        WriteCoarse(summary);
    } else {
        WriteMeasured(summary);
    }
}

void TimingReport::WriteMeasured(const Summary& summary) {
    // Dereferenced without a test: the run must supply the analyzer, which Needs() asks for.
    const timing::TimingAnalyzer& analyzer = *summary.timing;
    timing::ReportContext context;
    context.source = sourceName;
    context.decodedPackets = summary.Packets();
    context.packets = EndingsOf(summary);
    if (summary.dropped) {
        context.maxPulse = summary.dropped->maxSamples;
        context.pulsesDropped = summary.dropped->count;
        context.widestDropped = summary.dropped->widestSamples;
    }
    // The answers go before the closing brace, so the report has to be whole in memory first.
    // Without them it can go out through WriteJson directly.
    if (json && summary.answers) {
        std::ostringstream whole;
        WriteJson(analyzer, context, summary.interrupted, whole);
        out << WithAnswers(whole.str(), *summary.answers);
    } else if (json) {
        WriteJson(analyzer, context, summary.interrupted, out);
    } else {
        timing::WriteTimingText(analyzer, context, out);
        if (summary.answers) PrintAnswerReport(*summary.answers, out);
        if (summary.interrupted) {
            // Last, where it is read: the figures are of what came before.
            PrintInterruption(*summary.interrupted, summary.sampleRateHz, out);
        }
    }
    out.flush();
    plot.Write(analyzer, context.source);
}

void TimingReport::WriteCoarse(const Summary& summary) {
    CoarseReportFacts facts;
    facts.source = sourceName;
    facts.notice = summary.coarseNotice;
    facts.samples = summary.samples;
    facts.edges = summary.edges;
    if (summary.dropped) {
        facts.maxPulse = summary.dropped->maxSamples;
        facts.pulsesDropped = summary.dropped->count;
        facts.widestDropped = summary.dropped->widestSamples;
    }
    facts.packets = EndingsOf(summary);
    if (json && summary.answers) {
        std::ostringstream whole;
        WriteCoarseTimingJson(*summary.packetTiming, facts, whole);
        out << WithAnswers(whole.str(), *summary.answers);
    } else if (json) {
        WriteCoarseTimingJson(*summary.packetTiming, facts, out);
    } else {
        WriteCoarseTimingText(*summary.packetTiming, facts, out);
        // The cutouts, and that the answers cannot be read at this rate.
        if (summary.answers) PrintAnswerReport(*summary.answers, out);
    }
    out.flush();
    // Throws when a plot was asked for, so such a run prints its coarse report and then ends in an
    // error.
    plot.Refuse(summary.sampleRateHz);
}

}  // namespace app
