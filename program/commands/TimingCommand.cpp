#include "commands/TimingCommand.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "commands/DecodeCommand.h"
#include "output/SummaryText.h"
#include "output/TemporaryOutput.h"
#include "commands/UserError.h"
#include "capture/SampleRateText.h"
#include "timing/TimingJson.h"
#include "timing/TimingPlot.h"
#include "timing/TimingText.h"

namespace app {
namespace {

// The plug-in's frames and markers are only counted (by the pump) here.
class CountingWriter : public ResultWriter {
public:
    FrameTexts TextsNeeded() const override { return {false, false}; }
    void WriteFrame(const FrameView&) override {}
    void WriteMarker(const hostside::Marker&) override {}
    void WriteSummary(const Summary&) override {}
};

// The plot file is opened before the run, so a path that cannot be written
// costs no reading, and written after it, under a hidden temporary name put
// in place once whole (TemporaryOutput): a refused or failed plot leaves the
// name as it was, and a device is written as it is, never removed.
class PlotFile {
public:
    explicit PlotFile(const std::string& path) : path(path) {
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
    // Below the plug-in's rate nothing is measured to draw: no file is left.
    void Refuse(U32 rateHz) {
        if (path.empty()) return;
        throw UserError(path + ": no plot at " + capture::SigrokRateText(rateHz) +
                        ": it draws half-bit widths against windows of a few microseconds, which "
                        "this rate cannot resolve; leave out --plot");
    }
    void Write(const timing::TimingAnalyzer& timing, const std::string& title) {
        if (path.empty()) return;
        timing::WriteTimingPlot(timing, title, file);
        file.close();
        if (!file) throw UserError(path + ": the plot could not be written whole (disk full?)");
        temporary->Commit();
    }

private:
    std::string path;
    std::optional<TemporaryOutput> temporary;
    std::ofstream file;  // closed before the temporary file is removed
};

class TimingPass : public PassExtension {
public:
    TimingPass(const TimingOptions& options, std::ostream& out)
        : options(options), out(out), plot(options.plotPath) {}

    timing::TimingAnalyzer* Timing(U32 rateHz) override {
        analyzer = std::make_unique<timing::TimingAnalyzer>(rateHz);
        return analyzer.get();
    }
    std::unique_ptr<ResultWriter> Writer(U32) override {
        return std::make_unique<CountingWriter>();
    }
    void Report(const Summary& totals) override {
        timing::ReportContext context;
        context.source = SourceName();
        context.decodedPackets = totals.Packets();
        if (totals.dropped) {
            context.maxPulse = totals.dropped->maxSamples;
            context.pulsesDropped = totals.dropped->count;
            context.widestDropped = totals.dropped->widestSamples;
        }
        if (options.json) {
            WriteJson(context, totals.interrupted);
        } else {
            timing::WriteTimingText(*analyzer, context, out);
            if (totals.interrupted) {
                // Last, where it is read: the figures are of what came before.
                PrintInterruption(*totals.interrupted, totals.sampleRateHz, out);
            }
        }
        out.flush();
        plot.Write(*analyzer, context.source);
    }

    void ReportCoarse(const coarse::PacketTiming& timing, const CoarseReportFacts& facts) override {
        CoarseReportFacts named = facts;
        named.source = SourceName();
        if (options.json) {
            WriteCoarseTimingJson(timing, named, out);
        } else {
            WriteCoarseTimingText(timing, named, out);
        }
        out.flush();
        plot.Refuse(timing.SampleRate());
    }

private:
    // Still one object when interrupted, the interruption first among its
    // fields, named as in the summary of decode --json.
    void WriteJson(const timing::ReportContext& context, const std::optional<Interruption>& stop) {
        if (!stop) {
            timing::WriteTimingJson(*analyzer, context, out);
            return;
        }
        std::ostringstream whole;
        timing::WriteTimingJson(*analyzer, context, whole);
        const std::string text = whole.str();
        const std::size_t open = text.find('{') + 1;
        out << text.substr(0, open) << "\"interrupted\":true,\"interruptedAt\":" << stop->atSample
            << "," << text.substr(open);
    }

    std::string SourceName() const {
        return options.input.input.empty()  ? "the simulated signal"
               : options.input.input == "-" ? "standard input"
                                            : options.input.input;
    }

    const TimingOptions& options;
    std::ostream& out;
    PlotFile plot;
    std::unique_ptr<timing::TimingAnalyzer> analyzer;
};

}  // namespace

int RunTiming(PluginHost& host, const TimingOptions& options, std::ostream& out) {
    TimingPass pass(options, out);
    return RunDecode(host, options.input, out, &pass);
}

}  // namespace app
