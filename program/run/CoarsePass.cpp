// The pass below the plug-in's rate: the source's reader hands every edge,
// on its own thread, to the coarse reader (through the glitch filter of
// --ignore-pulses); the packets it reads come to this thread, are read for
// their meaning, counted for the timing report, and those the filters let
// through go to the outputs. The plug-in does not run: there are no frames
// and no markers.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/SampleRateText.h"
#include "coarse/PacketTiming.h"
#include "commands/UserError.h"
#include "output/RunFindings.h"
#include "output/Summary.h"
#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"
#include "run/AnswerRun.h"
#include "run/CaptureLength.h"
#include "run/CoarseTap.h"
#include "run/LiveFeed.h"
#include "run/NoPacketNote.h"
#include "run/Pass.h"
#include "run/RateFit.h"
#include "run/SourceReader.h"
#include "terminal/InterruptWatch.h"
#include "terminal/ProgressBar.h"

namespace app {

namespace {

// Options that only the plug-in takes say so rather than go unheeded.
void WarnOfPluginOptions(const RunPlan& plan) {
    const std::vector<std::string>& given = plan.pluginOnlyOptions;
    if (given.empty()) return;
    std::string names = given.front();
    for (std::size_t i = 1; i < given.size(); ++i) {
        names += (i + 1 == given.size() ? " and " : ", ") + given[i];
    }
    std::cerr << "railsnoop: warning: " << names << (given.size() == 1 ? " is" : " are")
              << " for the plug-in, which reads nothing at " << capture::SigrokRateText(plan.rateHz)
              << ": left out\n";
}

// Reads each packet for its meaning and writes those the filters let through.
class PacketOutput {
public:
    // cutouts: where to keep the cutout after each packet's end bit; null: nowhere.
    PacketOutput(const RunPlan& plan, Output& writer, std::vector<timing::CutoutSpan>* cutouts)
        : timing(plan.rateHz),
          reader(plan.reading, plan.rateHz),
          filter(plan.filter),
          writer(writer),
          cutouts(cutouts),
          samplesPerUs(plan.rateHz / 1e6) {}

    void Write(const std::vector<packets::Packet>& batch) {
        for (const packets::Packet& packet : batch) {
            timing.Add(packet);
            if (cutouts) KeepCutout(packet);
            const packets::Reading reading = reader.Read(packet);
            if (!packet.broken) ++whole;
            if (filter.Accepts(packet, reading)) {
                writer.WritePacket(packet, reading);
            } else {
                writer.SkipPacket(packet, reading);
            }
        }
        if (!batch.empty()) writer.EndBatch();
    }

    coarse::PacketTiming timing;
    packets::PacketReader reader;
    packets::PacketFilter filter;
    Output& writer;
    U64 whole = 0;

private:
    // The long level after the end bit, as the reader measured it.
    void KeepCutout(const packets::Packet& packet) {
        if (packet.cutoutUs <= 0) return;
        const auto length = static_cast<U64>(packet.cutoutUs * samplesPerUs + 0.5);
        cutouts->push_back({packet.cutoutStart, packet.cutoutStart + length});
    }

    std::vector<timing::CutoutSpan>* cutouts;
    double samplesPerUs;
};

}  // namespace

int RunCoarsePass(RunPlan& plan, Output& allOutputs) {
    const U32 rateHz = plan.rateHz;
    std::cerr << plan.coarseNotice << "\n";
    WarnOfPluginOptions(plan);

    // The decoders' answers go in front of the outputs (see RunPluginPass).
    std::unique_ptr<AnswerRun> answers = MakeAnswerRun(plan, allOutputs);
    if (answers) answers->ReadRails(plan, allOutputs.Needs());
    Output& outputs = answers ? static_cast<Output&>(answers->stage) : allOutputs;
    capture::CaptureReader& source = *plan.source;
    std::shared_ptr<hostside::Capture> capture = source.Open(plan.channels.dcc, rateHz);
    PacketQueue queue;
    const RunNeeds needs = outputs.Needs();
    EdgeObserver* watch = answers && !answers->rails ? &answers->watch : nullptr;
    auto tap = std::make_shared<CoarseTap>(rateHz, capture->InitialLevel() == BitHigh, queue,
                                           plan.maxPulseSamples, needs.trackEdges, watch);
    capture->SetEdgeTap(tap);
    RunFindings findings;
    PacketOutput output(plan, outputs, needs.timingEvents ? &findings.cutouts : nullptr);

    std::optional<Interruption> stop;
    bool readerEnded = true;
    std::vector<packets::Packet> batch;
    LiveFeed live(plan, allOutputs);
    {
        SourceReader reading(source, capture);
        ProgressBar progress(plan.progress, "reading");
        while (!capture->IsComplete()) {
            queue.TakeAll(batch, std::chrono::milliseconds(20));
            // Lines for the same terminal go on a line of their own.
            if (!batch.empty() && progress.SharesTerminal()) progress.Clear();
            output.Write(batch);
            live.Look(source, *capture, &progress);
            progress.Update(capture->TotalSamples(), ExpectedLength(source, *capture), rateHz);
            if (InterruptWatch::Requested()) {
                stop = Interruption{capture->TotalSamples(), ExpectedLength(source, *capture)};
                readerEnded = reading.StopWithin(std::chrono::milliseconds(500));
                break;
            }
        }
        if (!readerEnded) {
            std::cerr << "railsnoop: the input does not end; leaving without it\n";
            std::_Exit(InterruptedStatus);
        }
    }
    queue.TakeAll(batch, std::chrono::milliseconds(0));
    output.Write(batch);
    live.Finish(source, *capture, capture->IsDamaged() && !stop);

    const bool damaged = capture->IsDamaged() && !stop;
    Summary totals;
    totals.samples = capture->TotalSamples();
    totals.edges = tap->Edges();
    totals.sampleRateHz = rateHz;
    totals.damage = damaged ? capture->DamageReason() : std::string();
    totals.interrupted = stop;
    totals.dropped = tap->Dropped();
    totals.coarseNotice = plan.coarseNotice;
    totals.coarsePackets = output.whole;
    totals.tally = &output.reader.Tally();
    totals.layout = &output.reader.LayoutState();
    if (totals.Packets() == 0 && !stop) {
        totals.noPacketNote = NoPacketNote(
            {totals.edges, source.ChannelNames(), plan.channels.dcc, rateHz, source.SampleRate(),
             RateTheWidthsFit(plan.reopen, plan.channels.railP.value_or(plan.channels.dcc), rateHz),
             plan.format == "device", plan.channels.railP, plan.channels.railN});
    }
    totals.packetTiming = &output.timing;
    totals.findings = &findings;
    totals.capture = capture.get();
    if (answers) answers->Measured();
    outputs.WriteSummary(totals);
    if (damaged) ReportDamage(source.Name(), capture->DamageReason());
    if (stop) return InterruptedStatus;
    return damaged ? BadInputStatus : 0;
}

}  // namespace app
