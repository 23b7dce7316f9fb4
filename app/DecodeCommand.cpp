#include "app/DecodeCommand.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

#include "app/ChannelChoice.h"
#include "app/ExportTarget.h"
#include "app/JsonLinesWriter.h"
#include "app/PacketWriter.h"
#include "app/ProgressBar.h"
#include "app/ResultPump.h"
#include "app/SourceFactory.h"
#include "app/TableWriter.h"
#include "app/UserError.h"
#include "capture/QuotedText.h"
#include "hostside/HostError.h"

namespace app {

namespace {

std::unique_ptr<ResultWriter> MakeWriter(const DecodeOptions& options, std::ostream& out,
                                         U32 rate) {
    if (options.json) {
        return std::make_unique<JsonLinesWriter>(out);
    }
    if (options.packets) {
        return std::make_unique<PacketWriter>(out, rate, options.base, options.quiet);
    }
    return std::make_unique<TableWriter>(out, rate, TableStyle{!options.quiet, options.markers});
}

// The rate the user gave, else the one the capture states.
U32 RunRate(const DecodeOptions& options, const capture::CaptureReader& source, U32 minimumHz) {
    const U32 rate = options.sampleRateHz.value_or(source.SampleRate());
    if (rate == 0) {
        throw UserError(source.Name() +
                        ": the capture has no sample rate; give one with "
                        "--samplerate (e.g. --samplerate 1M)");
    }
    if (rate < minimumHz) {
        throw UserError(source.Name() + ": sample rate " + std::to_string(rate) +
                        " Hz is below the " + std::to_string(minimumHz) +
                        " Hz the analyzer needs; capture at " + std::to_string(minimumHz) +
                        " Hz or more");
    }
    return rate;
}

// Reads the source on a thread of its own; a failure marks the capture damaged
// from where it stopped, so the run still ends and shows what came before.
class SourceReader {
public:
    SourceReader(capture::CaptureReader& source, std::shared_ptr<hostside::Capture> capture)
        : thread([&source, capture] { Read(source, *capture); }) {}
    ~SourceReader() { thread.join(); }

private:
    static void Read(capture::CaptureReader& source, hostside::Capture& capture) {
        try {
            source.Stream();
        } catch (const std::exception& error) {
            capture.Fail(error.what());  // the first reason given is the one kept
        }
    }
    std::thread thread;
};

void RunToIdle(hostside::AnalyzerSession& session, hostside::Capture& capture, ResultPump& pump,
               ProgressBar& progress) {
    using namespace std::chrono_literals;
    while (!session.WaitUntilIdle(20ms)) {
        pump.Drain();
        progress.Update(session.Progress(), capture.IsComplete() ? capture.TotalSamples() : 0);
    }
    pump.Drain();
    progress.Clear();
}

// The reader's reason names the file and the place; say what it means for the
// results already shown.
void ReportDamage(const std::string& name, const std::string& reason) {
    const std::string where = reason.find(name) == std::string::npos ? name + ": " : "";
    std::cerr << "railsnoop: " << capture::EscapedMessage(where + reason)
              << " (the capture is damaged from there on: the results above are only those "
                 "decoded before it)\n";
}

// What a run reads: which channel of the source, at which rate, into which
// capture (attached to the session, filled once the source streams).
struct RunPlan {
    unsigned channel = 0;
    U32 rateHz = 0;
    std::shared_ptr<hostside::Capture> capture;
};

// Opens the source's channel at the run's rate and attaches it to the session.
std::shared_ptr<hostside::Capture> AttachCapture(hostside::AnalyzerSession& session,
                                                 capture::CaptureReader& source, unsigned channel,
                                                 U32 rateHz) {
    std::shared_ptr<hostside::Capture> capture = source.Open(channel, rateHz);
    // One run reads the capture once, start to end: let it free the edges it
    // has read, so a long capture costs memory for its results only.
    capture->ReleaseEdgesOnceRead();
    session.SetSampleRate(rateHz);
    // Whatever channel the settings name, it is the one the plug-in reads.
    session.AttachCapture(session.Channels().at(0).channel, capture);
    return capture;
}

// Chooses channel and rate and applies the settings; nothing runs yet. The
// export path is checked before the capture opens, so a bad one costs no
// reading.
RunPlan PrepareRun(PluginHost& host, const DecodeOptions& options, capture::CaptureReader& source) {
    hostside::AnalyzerSession& session = host.Session();
    RunPlan plan;
    plan.channel = ChooseChannel(source.ChannelNames(), options.channel, source.Name());
    plan.rateHz = RunRate(options, source, session.MinimumSampleRateHz());
    host.Configure({options.settingsText, options.strict, plan.channel});
    if (!options.exportPath.empty()) {
        CheckExportPath(options.exportPath);
    }
    plan.capture = AttachCapture(session, source, plan.channel, plan.rateHz);
    return plan;
}

// Runs the plug-in while the source fills the capture, passing results on as
// they come; returns once every edge is decoded and the run is stopped.
void DecodeWhileReading(hostside::AnalyzerSession& session, capture::CaptureReader& source,
                        std::shared_ptr<hostside::Capture> capture, ResultPump& pump,
                        bool showProgress) {
    session.Start();
    ProgressBar progress(showProgress);
    {
        SourceReader reader(source, capture);
        RunToIdle(session, *capture, pump, progress);
    }
    pump.Finish();
    session.Stop();
    if (const std::string failure = session.WorkerFailure(); !failure.empty()) {
        throw hostside::HostError("the plug-in's run failed: " + failure);
    }
}

void FillTotals(Summary& totals, const hostside::Capture& capture, U32 rate) {
    totals.samples = capture.TotalSamples();
    totals.edges = capture.EdgeCount();
    totals.sampleRateHz = rate;
    totals.damage = capture.IsDamaged() ? capture.DamageReason() : std::string();
}

}  // namespace

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out) {
    hostside::AnalyzerSession& session = host.Session();
    std::unique_ptr<capture::CaptureReader> source = OpenSource(options, session);
    const RunPlan plan = PrepareRun(host, options, *source);
    const std::shared_ptr<hostside::Capture>& capture = plan.capture;

    std::unique_ptr<ResultWriter> writer = MakeWriter(options, out, plan.rateHz);
    // Results written and not read again are freed as they go: a capture of
    // any length decodes in flat memory. An export reads the whole run after.
    const Written written = options.exportPath.empty() ? Written::Released : Written::Kept;
    ResultPump pump(session, *writer, options.base, written);
    DecodeWhileReading(session, *source, capture, pump, options.progress);
    FillTotals(pump.Totals(), *capture, plan.rateHz);
    writer->WriteSummary(pump.Totals());

    // What was decoded is exported even from a damaged capture; the damage is
    // reported last, where it is read.
    if (!options.exportPath.empty()) {
        RunExport(session, options.exportPath, options.base);
    }
    if (capture->IsDamaged()) {
        ReportDamage(source->Name(), capture->DamageReason());
        return BadInputStatus;
    }
    return 0;
}

}  // namespace app
