#include "commands/DecodeCommand.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "run/CaptureLength.h"
#include "run/ChannelChoice.h"
#include "run/CoarseDecode.h"
#include "output/ExportTarget.h"
#include "run/FaultNotes.h"
#include "terminal/InterruptWatch.h"
#include "output/JsonLinesWriter.h"
#include "run/NoPacketNote.h"
#include "output/PacketCsvWriter.h"
#include "run/PacketGate.h"
#include "output/PacketWriter.h"
#include "terminal/ProgressBar.h"
#include "run/RateChoice.h"
#include "run/ResultPump.h"
#include "run/RunTap.h"
#include "run/SourceFactory.h"
#include "run/SourceReader.h"
#include "terminal/StandardOutput.h"
#include "output/TableWriter.h"
#include "commands/UserError.h"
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
        return std::make_unique<PacketWriter>(out, rate, options.quiet);
    }
    return std::make_unique<TableWriter>(out, rate, TableStyle{!options.quiet, options.markers});
}

// Passes results on while the run goes; true when a signal stopped it first.
// Output is passed on a batch at a time, so that a signal is seen soon even
// when the output is slower than the decoding.
bool RunToIdle(hostside::AnalyzerSession& session, const capture::CaptureReader& source,
               const hostside::Capture& capture, ResultPump& pump, ProgressBar& progress) {
    using namespace std::chrono_literals;
    for (;;) {
        if (InterruptWatch::Requested()) {
            return true;
        }
        // Rows for the same terminal go on a line of their own.
        if (progress.SharesTerminal() && pump.Pending()) {
            progress.Clear();
        }
        const bool drained = pump.DrainBatch();
        StandardOutput::Check();
        progress.Update(session.Progress(), ExpectedLength(source, capture), capture.SampleRate());
        if (drained && session.WaitUntilIdle(20ms)) {
            // A signal that came as the run ended still had its say.
            return InterruptWatch::Requested();
        }
    }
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
                                                 U32 rateHz, bool keepEdges) {
    std::shared_ptr<hostside::Capture> capture = source.Open(channel, rateHz);
    // One run reads the capture once, start to end: let it free the edges it
    // has read, so a long capture costs memory for its results only.
    if (!keepEdges) capture->ReleaseEdgesOnceRead();
    session.SetSampleRate(rateHz);
    // Whatever channel the settings name, it is the one the plug-in reads.
    session.AttachCapture(session.Channels().at(0).channel, capture);
    return capture;
}

// Chooses channel and rate and applies the settings; nothing runs yet. The
// export path is checked before the capture opens, so a bad one costs no
// reading.
RunPlan PrepareRun(PluginHost& host, const DecodeOptions& options, capture::CaptureReader& source,
                   bool keepEdges) {
    hostside::AnalyzerSession& session = host.Session();
    RunPlan plan;
    plan.rateHz = RunRate(options, source);
    if (!options.exportPath.empty()) {
        CheckExportPath(session, options.exportPath);
    }
    plan.channel =
        options.channel.empty()
            ? FindDccChannel(source, plan.rateHz, Reopener(options), UnitSizeDoubt(options))
            : ChooseChannel(source.ChannelNames(), options.channel, source.Name());
    host.Configure({options.settingsText, options.strict, plan.channel});
    plan.capture = AttachCapture(session, source, plan.channel, plan.rateHz, keepEdges);
    return plan;
}

// Runs the plug-in while the source fills the capture, passing results on as
// they come; returns once every edge is decoded, or where an interrupt stopped
// it, with the run stopped either way.
std::optional<Interruption> DecodeWhileReading(hostside::AnalyzerSession& session,
                                               const capture::CaptureReader& source,
                                               const hostside::Capture& capture, ResultPump& pump,
                                               bool showProgress) {
    std::optional<Interruption> stop;
    {
        ProgressBar progress(showProgress, "decoding");
        session.Start();
        if (RunToIdle(session, source, capture, pump, progress)) {
            stop = Interruption{0, ExpectedLength(source, capture)};
        }
    }
    session.Stop();
    pump.Drain();
    if (stop) {
        stop->atSample = session.Progress();  // final now that the run has stopped
    }
    if (const std::string failure = session.WorkerFailure(); !failure.empty()) {
        throw hostside::HostError("the plug-in's run failed: " + failure);
    }
    return stop;
}

// The measurement behind the numbers on faults, for the views that show them
// (the table, packets, JSON, packet CSV; not --quiet). It reads the signal as the plug-in's
// profile does, standard or strict; a run with settings text goes without.
struct FaultMeasuring {
    FaultMeasuring(U32 rateHz, const timing::ProfileUs& profile)
        : profile(profile), timing(rateHz, timing::ProfileWindows(rateHz, profile)), log(rateHz) {
        timing.SetFaultLog(&log);
    }
    static std::unique_ptr<FaultMeasuring> For(const DecodeOptions& options, U32 rateHz) {
        const bool shown = !options.quiet || !options.packetsCsvPath.empty();
        if (!shown || options.settingsText) return nullptr;
        return std::make_unique<FaultMeasuring>(
            rateHz, options.strict ? timing::StrictProfileUs : timing::StandardProfileUs);
    }
    timing::ProfileUs profile;
    timing::TimingAnalyzer timing;
    timing::FaultLog log;
};

// The tap before the plug-in: the glitch filter of --ignore-pulses and the
// extension's measurement, when either is asked for.
std::shared_ptr<RunTap> TapFor(const DecodeOptions& options, timing::TimingAnalyzer* timing,
                               U32 rateHz) {
    std::optional<std::uint64_t> maxPulse;
    if (options.ignorePulsesSeconds) {
        // Rounded to the nearest sample: 4us at 1 MHz is 4 samples, not 3.999.
        maxPulse = static_cast<std::uint64_t>(*options.ignorePulsesSeconds * rateHz + 0.5);
    }
    if (!maxPulse && timing == nullptr) return nullptr;
    return std::make_shared<RunTap>(maxPulse, timing);
}

void FillTotals(Summary& totals, const hostside::Capture& capture, U32 rate, bool damaged) {
    totals.samples = capture.TotalSamples();
    totals.edges = capture.EdgeCount();
    totals.sampleRateHz = rate;
    totals.damage = damaged ? capture.DamageReason() : std::string();
}

}  // namespace

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out,
              PassExtension* extension) {
    InterruptWatch interrupts;
    hostside::AnalyzerSession& session = host.Session();
    std::unique_ptr<capture::CaptureReader> source = OpenSource(options, session);
    WarnOfRateOverride(options, *source, std::cerr);
    const U32 minimumHz = session.MinimumSampleRateHz();
    const bool keepRun = extension && extension->KeepsRun();
    if (ReadsCoarse(RunRate(options, *source), minimumHz, source->Name())) {
        if (keepRun) {
            throw UserError(source->Name() +
                            ": the view draws what the plug-in decodes, and it "
                            "needs " +
                            std::to_string(minimumHz) +
                            " Hz or more; read this capture with 'railsnoop decode'");
        }
        return RunCoarseDecode(options, *source, RunRate(options, *source), minimumHz, out,
                               extension);
    }
    const RunPlan plan = PrepareRun(host, options, *source, keepRun);
    const std::shared_ptr<hostside::Capture>& capture = plan.capture;
    if (extension) extension->Attached(capture);
    // Views that show faults get what was measured at each (FaultNotes).
    std::unique_ptr<FaultMeasuring> measuring =
        extension ? nullptr : FaultMeasuring::For(options, plan.rateHz);
    timing::TimingAnalyzer* timing =
        extension ? extension->Timing(plan.rateHz) : (measuring ? &measuring->timing : nullptr);
    const std::shared_ptr<RunTap> tap = TapFor(options, timing, plan.rateHz);
    if (tap) capture->SetEdgeTap(tap);

    std::unique_ptr<ResultWriter> output =
        extension ? extension->Writer(plan.rateHz) : MakeWriter(options, out, plan.rateHz);
    std::optional<PacketCsvWriter> packetsCsv;
    std::optional<PacketCsvTee> withCsv;
    if (!options.packetsCsvPath.empty()) {
        packetsCsv.emplace(options.packetsCsvPath, plan.rateHz);
        withCsv.emplace(*output, *packetsCsv);
    }
    ResultWriter& shown = withCsv ? static_cast<ResultWriter&>(*withCsv) : *output;
    std::unique_ptr<FaultNotes> notes = measuring ? std::make_unique<FaultNotes>(shown) : nullptr;
    // Every packet is read on its way to the output, which sees only the
    // packets the filters let through.
    PacketGate gate(notes ? *notes : shown, options.packetReading.reading,
                    options.packetReading.filter, plan.rateHz);
    if (notes) gate.SetMeasure(notes.get());
    std::optional<FaultNotes::Taker> taker;
    if (notes) taker.emplace(gate, *notes, measuring->log, measuring->profile);
    ResultWriter& writer = taker ? static_cast<ResultWriter&>(*taker) : gate;
    // Results written and not read again are freed as they go: a capture of
    // any length decodes in flat memory. An export reads every frame after
    // (and no marker); a view of the run reads it all.
    const Written written = keepRun                      ? Written::Kept
                            : options.exportPath.empty() ? Written::Released
                                                         : Written::MarkersReleased;
    ResultPump pump(session, writer, options.base, written);
    SourceReader reader(*source, capture);
    const std::optional<Interruption> stop =
        DecodeWhileReading(session, *source, *capture, pump, options.progress);
    // Damage found before an interrupt is still damage; the interrupt's own
    // stop of the reading is not.
    const bool damaged = capture->IsDamaged();
    const bool readerEnded = !stop || reader.StopWithin(std::chrono::milliseconds(500));
    Summary& totals = pump.Totals();
    FillTotals(totals, *capture, plan.rateHz, damaged);
    totals.interrupted = stop;
    if (!stop && totals.Packets() == 0) {
        totals.noPacketNote = NoPacketNote({totals.edges, source->ChannelNames(), plan.channel,
                                            plan.rateHz, source->SampleRate()});
    }
    if (tap && tap->Filter()) {
        const timing::GlitchFilter& filter = *tap->Filter();
        totals.dropped =
            Summary::DroppedPulses{filter.MaxPulse(), filter.Dropped(), filter.WidestDropped()};
    }
    // The gate passes on the packet still open, as broken, then the summary
    // (which an extension's writer takes no notice of).
    writer.WriteSummary(totals);
    if (extension && readerEnded) {
        // The measurement is the reader's until its thread has ended.
        extension->Report(totals);
    } else if (extension) {
        std::cerr << "railsnoop: interrupted while the input was still open: nothing to report\n";
    }
    StandardOutput::Check();
    if (packetsCsv) {
        packetsCsv->Finish();
    }

    // What was decoded is exported even from a damaged or interrupted
    // capture; the damage is reported last, where it is read.
    if (!options.exportPath.empty()) {
        RunExport(session, options.exportPath, options.base);
    }
    if (damaged) {
        ReportDamage(source->Name(), capture->DamageReason());
    }
    if (stop) {
        if (!readerEnded) {
            // The reader waits on input that may never come: everything is
            // written, so leave without waiting for it.
            out.flush();
            std::cerr.flush();
            std::_Exit(InterruptedStatus);
        }
        return InterruptedStatus;
    }
    return damaged ? BadInputStatus : 0;
}

}  // namespace app
