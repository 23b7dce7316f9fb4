// The pass at the plug-in's rates: the source's reader fills the capture on
// a thread of its own; on that thread the run's tap drops the pulses of
// --ignore-pulses and hands the edges it keeps to the timing measurement, on
// a thread of its own too, before the plug-in's worker reads them; the pump
// hands the plug-in's frames and markers, as it commits them, through the
// fault notes and the packet gate to the outputs, whose rows and objects a
// writer thread may build (WriterThread).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "commands/UserError.h"
#include "hostside/HostError.h"
#include "output/RunFindings.h"
#include "output/WriterThread.h"
#include "run/AnswerRun.h"
#include "run/CaptureLength.h"
#include "run/FaultNotes.h"
#include "run/LiveFeed.h"
#include "run/MeasuringThread.h"
#include "run/NoPacketNote.h"
#include "run/PacketGate.h"
#include "run/Pass.h"
#include "run/RateFit.h"
#include "run/ResultPump.h"
#include "run/RunTap.h"
#include "run/SourceReader.h"
#include "terminal/InterruptWatch.h"
#include "terminal/ProgressBar.h"
#include "terminal/StandardOutput.h"
#include "timing/FaultLog.h"
#include "timing/TimingAnalyzer.h"

namespace app {

namespace {

// What the pass measures of the edges, as its outputs asked: the timing, and
// with it the measurement at each fault the plug-in marks (read by the
// plug-in's own profile, standard or strict). For the notes alone it reads
// only what they need, and no output is given the timing.
struct Measurement {
    Measurement(const RunPlan& plan, const RunNeeds& needs) {
        const bool notes = needs.faultNotes && plan.faultProfile;
        const bool wanted = needs.timing || needs.timingEvents || needs.timingSoFar;
        if (notes) {
            timing = std::make_unique<timing::TimingAnalyzer>(
                plan.rateHz, timing::ProfileWindows(plan.rateHz, *plan.faultProfile));
            log.emplace(plan.rateHz);
            timing->SetFaultLog(&*log);
            if (!wanted) timing->MeasureFaultsOnly();
            shown = wanted;
        } else if (wanted) {
            timing = std::make_unique<timing::TimingAnalyzer>(plan.rateHz);
        }
        if (timing && needs.timingEvents) timing->KeepEvents(&findings.cutouts, needs.glitches);
    }
    std::unique_ptr<timing::TimingAnalyzer> timing;
    bool shown = true;  // the timing is the outputs' to read (not the notes' alone)
    std::optional<timing::FaultLog> log;  // with the fault notes only
    RunFindings findings;
};

// Passes results on while the run goes; true when a signal stopped it first.
// Output is passed on a batch at a time, so that a signal is seen soon even
// when the output is slower than the decoding.
bool RunToIdle(hostside::AnalyzerSession& session, const capture::CaptureReader& source,
               const hostside::Capture& capture, ResultPump& pump, ProgressBar& progress,
               LiveFeed& live, bool checkOutput) {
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
        live.Look(source, capture, &progress);
        if (checkOutput) StandardOutput::Check();
        progress.Update(session.Progress(), ExpectedLength(source, capture), capture.SampleRate());
        // Wait only with nothing to pass on: results committed meanwhile are
        // passed on at once, so a writer slower than the run never idles; and
        // wait for a stretch of frames, not the whole time-out, so that the
        // run's end does not find a long backlog still to pass on.
        constexpr U64 WakeForFrames = 4096;
        if (drained && !pump.Pending() &&
            session.WaitUntilIdleOrFrames(session.FrameCount() + WakeForFrames, 20ms)) {
            // A signal that came as the run ended still had its say.
            return InterruptWatch::Requested();
        }
    }
}

// Runs the plug-in while the source fills the capture, passing results on as
// they come; returns once every edge is decoded, or where an interrupt stopped
// it, with the run stopped either way.
std::optional<Interruption> DecodeWhileReading(hostside::AnalyzerSession& session,
                                               const capture::CaptureReader& source,
                                               const hostside::Capture& capture, ResultPump& pump,
                                               LiveFeed& live, bool showProgress,
                                               bool checkOutput) {
    std::optional<Interruption> stop;
    {
        ProgressBar progress(showProgress, "decoding");
        session.Start();
        if (RunToIdle(session, source, capture, pump, progress, live, checkOutput)) {
            stop = Interruption{0, ExpectedLength(source, capture)};
        }
    }
    session.Stop();
    pump.Drain();
    if (stop) {
        stop->atSample = session.Progress();  // final now that the run has stopped
    }
    if (const std::string failure = session.WorkerFailure(); !failure.empty()) {
        // Memory that ran out on the plug-in's thread is said as on this one.
        if (failure == std::bad_alloc().what()) throw std::bad_alloc();
        throw hostside::HostError("the plug-in's run failed: " + failure);
    }
    return stop;
}

// Opens the DCC channel at the run's rate and attaches it to the session.
std::shared_ptr<hostside::Capture> AttachCapture(hostside::AnalyzerSession& session,
                                                 const RunPlan& plan) {
    std::shared_ptr<hostside::Capture> capture = plan.source->Open(plan.channels.dcc, plan.rateHz);
    // One run reads the capture once, start to end: let it free the edges it
    // has read, so a long capture costs memory for its results only (an
    // output that wants edges watches them pass).
    capture->ReleaseEdgesOnceRead();
    session.SetSampleRate(plan.rateHz);
    // Whatever channel the settings name, it is the one the plug-in reads.
    session.AttachCapture(session.Channels().at(0).channel, capture);
    return capture;
}

// The outputs' rows and objects are built on a thread of their own when each
// of them may be and one of them builds text for every event, unless standard
// output is a terminal: its rows share it with the progress bar, and a
// terminal is no faster for it.
bool OnAThreadOfTheirOwn(const Output& outputs) {
    return outputs.Place() == WriterPlace::OwnThread && !isatty(STDOUT_FILENO);
}

// That thread checks standard output after its batches (the run's must not).
std::unique_ptr<WriterThread> WriterFor(Output& outputs, bool ownThread) {
    if (!ownThread) return nullptr;
    auto writer = std::make_unique<WriterThread>(outputs);
    writer->AfterEachBatch(&StandardOutput::Check);
    return writer;
}

// What happens to the plug-in's results once they are passed on: the export
// reads every frame (and no marker), the view the texts of recent ones, and
// otherwise they are freed as they go, so a capture of any length decodes in
// flat memory.
Written WrittenFor(const RunNeeds& needs) {
    if (needs.frames) return Written::MarkersReleased;
    if (needs.recentFrames) return Written::RecentKept;
    return Written::Released;
}

void FillTotals(Summary& totals, const RunPlan& plan, const hostside::Capture& capture,
                bool damaged) {
    totals.samples = capture.TotalSamples();
    totals.edges = capture.EdgeCount();
    totals.sampleRateHz = plan.rateHz;
    totals.damage = damaged ? capture.DamageReason() : std::string();
}

}  // namespace

int RunPluginPass(PluginHost& host, RunPlan& plan, Output& outputs) {
    hostside::AnalyzerSession& session = host.Session();
    const RunNeeds needs = outputs.Needs();
    host.Configure({plan.settingsText, plan.strict, plan.channels.dcc});
    const bool ownThread = OnAThreadOfTheirOwn(outputs);
    const StandardErrorUntied untied(ownThread);  // until the writer below has ended
    const std::unique_ptr<WriterThread> writer = WriterFor(outputs, ownThread);
    Output& written = writer ? static_cast<Output&>(*writer) : outputs;
    // The decoders' answers, read beside the track, go in front of the outputs;
    // with the two rails, the track is read from their difference.
    std::unique_ptr<AnswerRun> answers = MakeAnswerRun(plan, written);
    if (answers) answers->ReadRails(plan, needs);
    const capture::CaptureReader& source = *plan.source;
    const std::shared_ptr<hostside::Capture> capture = AttachCapture(session, plan);
    Measurement measured(plan, needs);
    Output& shown = answers ? static_cast<Output&>(answers->stage) : written;
    LiveFeed live(plan, written);
    // Outlives the reader's thread, which hands it the edges, and is gone
    // before the analyzer it feeds.
    std::optional<MeasuringThread> measuring;
    if (measured.timing) {
        measuring.emplace(*measured.timing, live.Publisher(),
                          measured.log ? &*measured.log : nullptr);
    }
    std::shared_ptr<RunTap> tap;
    if (plan.maxPulseSamples || measured.timing || answers || needs.trackEdges) {
        tap = std::make_shared<RunTap>(plan.maxPulseSamples, measuring ? &*measuring : nullptr);
        if (answers && !answers->rails) tap->SetObserver(&answers->watch);
        tap->SetWatch(needs.trackEdges);
        capture->SetEdgeTap(tap);
    }

    // The faults get what was measured at them (FaultNotes) on both sides of
    // the gate, which reads every packet and lets through what the filters pick.
    Output* behindGate = &shown;
    std::unique_ptr<FaultNotes> notes;
    if (measured.log) {
        notes = std::make_unique<FaultNotes>(shown);
        behindGate = notes.get();
    }
    PacketGate gate(*behindGate, plan.reading, plan.filter, plan.rateHz);
    Output* first = &gate;
    std::optional<FaultNotes::Taker> taker;
    if (notes) {
        gate.SetMeasure(notes.get());
        first = &taker.emplace(gate, *notes, *measured.log, *plan.faultProfile);
        taker->SetMeasuring(*capture, *measuring);
    }

    // With the outputs on a thread of their own, the stages above get one too
    // (the table's rows and JSON's objects are work enough to be worth it):
    // the pump then only takes the results and their texts from the session.
    // Not when the live feed writes to the outputs: their events would come
    // from two threads.
    std::unique_ptr<WriterThread> stages;
    if (writer && !needs.inputNotes && !needs.timingSoFar) {
        stages = std::make_unique<WriterThread>(*first);
    }
    ResultPump pump(session, stages ? static_cast<Output&>(*stages) : *first, plan.base,
                    WrittenFor(needs));
    SourceReader reader(*plan.source, capture);
    const std::optional<Interruption> stop =
        DecodeWhileReading(session, source, *capture, pump, live, plan.progress, !writer);
    // Damage found before an interrupt is still damage; the interrupt's own
    // stop of the reading is not.
    const bool damaged = capture->IsDamaged();
    live.Finish(source, *capture, damaged);
    if (reader.RanOutOfMemory()) throw std::bad_alloc();  // said as such, not as damage
    const bool readerEnded = !stop || reader.StopWithin(std::chrono::milliseconds(500));
    // The tap has been finished by now: the capture is complete (the run
    // idles only then) or the interrupt's stop has failed it, so the
    // measurement ends once it has fed what it was handed. Everything below
    // reads it only after that.
    if (measuring) measuring->Join();
    Summary& totals = pump.Totals();
    FillTotals(totals, plan, *capture, damaged);
    totals.interrupted = stop;
    if (!stop && totals.Packets() == 0) {
        totals.noPacketNote = NoPacketNote(
            {totals.edges, source.ChannelNames(), plan.channels.dcc, plan.rateHz,
             source.SampleRate(),
             RateTheWidthsFit(plan.reopen, plan.channels.railP.value_or(plan.channels.dcc),
                              plan.rateHz),
             plan.format == "device", plan.channels.railP, plan.channels.railN});
    }
    if (tap && tap->Filter()) {
        const timing::GlitchFilter& filter = *tap->Filter();
        totals.dropped =
            Summary::DroppedPulses{filter.MaxPulse(), filter.Dropped(), filter.WidestDropped()};
    }
    // The stages are this thread's again once they have passed on every result.
    if (stages) stages->Flush();
    // With the reader's thread still running, the summary stays as it was
    // when the reader measured: no timing, no findings.
    totals.inputStillOpen = !readerEnded;
    if (readerEnded) {
        totals.timing = measured.shown ? measured.timing.get() : nullptr;
        totals.findings = &measured.findings;
        if (answers) answers->Measured();
    }
    totals.capture = capture.get();
    // The gate passes on the packet still open, as broken, then the summary.
    first->WriteSummary(totals);
    StandardOutput::Check();

    // The damage is reported last, where it is read.
    if (damaged) {
        ReportDamage(source.Name(), capture->DamageReason());
    }
    if (stop) {
        if (!readerEnded) {
            // The reader waits on input that may never come: everything is
            // written, so leave without waiting for it.
            std::cout.flush();
            std::cerr.flush();
            std::_Exit(InterruptedStatus);
        }
        return InterruptedStatus;
    }
    return damaged ? BadInputStatus : 0;
}

}  // namespace app
