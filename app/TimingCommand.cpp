#include "app/TimingCommand.h"

#include <fstream>
#include <memory>

#include "app/DecodeCommand.h"
#include "app/UserError.h"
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
// costs no reading, and written after it.
class PlotFile {
public:
    explicit PlotFile(const std::string& path) : path(path) {
        if (path.empty()) return;
        file.open(path, std::ios::out | std::ios::trunc);
        if (!file) {
            throw UserError(path +
                            ": cannot write the plot there; give --plot a path in a "
                            "folder you can write to");
        }
    }
    void Write(const timing::TimingAnalyzer& timing, const std::string& title) {
        if (path.empty()) return;
        timing::WriteTimingPlot(timing, title, file);
        file.close();
        if (!file) throw UserError(path + ": the plot could not be written whole (disk full?)");
    }

private:
    std::string path;
    std::ofstream file;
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
        context.source = options.input.input.empty()  ? "the simulated signal"
                         : options.input.input == "-" ? "standard input"
                                                      : options.input.input;
        context.decodedPackets = totals.Packets();
        if (totals.dropped) {
            context.maxPulse = totals.dropped->maxSamples;
            context.pulsesDropped = totals.dropped->count;
            context.widestDropped = totals.dropped->widestSamples;
        }
        // A coarse reading (below the plug-in's rate) sets context.microsecondRows
        // to false: the rows of a few microseconds are left out of both reports.
        if (options.json) {
            timing::WriteTimingJson(*analyzer, context, out);
        } else {
            timing::WriteTimingText(*analyzer, context, out);
        }
        out.flush();
        plot.Write(*analyzer, context.source);
    }

private:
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
