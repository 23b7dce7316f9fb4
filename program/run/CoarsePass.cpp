// The pass below the plug-in's rate: the source's reader hands every edge,
// on its own thread, to the coarse reader (through the glitch filter of
// --ignore-pulses); the packets it reads come to this thread, are read for
// their meaning, counted for the timing report, and those the filters let
// through go to the outputs. The plug-in does not run: there are no frames
// and no markers.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coarse/CoarseReader.h"
#include "coarse/PacketTiming.h"
#include "hostside/EdgeTap.h"
#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"
#include "output/RunFindings.h"
#include "run/CaptureLength.h"
#include "run/NoPacketNote.h"
#include "run/RateFit.h"
#include "run/Pass.h"
#include "run/SourceReader.h"
#include "terminal/InterruptWatch.h"
#include "terminal/ProgressBar.h"
#include "capture/SampleRateText.h"
#include "commands/UserError.h"
#include "output/Summary.h"
#include "timing/GlitchFilter.h"

namespace app {

namespace {

// Packets on their way from the reading thread to the one that writes them.
class PacketQueue : public coarse::PacketListener {
public:
    void Take(const packets::Packet& packet) override {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(packet);
        // What breaks off as the reading ends was cut off by the capture's end.
        if (ending && packet.broken) waiting.back().cutOff = true;
        arrived.notify_one();
    }
    // The capture has ended: the reader hands on what it still holds.
    void CaptureEnds() {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }

    // Waits up to the time for packets, then moves out those that came.
    void TakeAll(std::vector<packets::Packet>& into, std::chrono::milliseconds wait) {
        into.clear();
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, wait, [this] { return !waiting.empty(); });
        into.swap(waiting);
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<packets::Packet> waiting;
    bool ending = false;
};

// Between the file's reader and the capture: every edge goes to the coarse
// reader, and none is stored unless the run is kept whole (for the view), so
// memory stays flat however long the capture.
// Called on the reading thread, except that an interrupt ends the capture
// (and so calls Finish) from the other: hence the lock, taken once a batch.
// With --ignore-pulses the edges pass the glitch filter first.
class CoarseTap : public hostside::EdgeTap {
public:
    CoarseTap(U32 rateHz, bool initialHigh, PacketQueue& packets, std::optional<U64> maxPulse,
              bool keepEdges)
        : reader(rateHz, initialHigh, packets), queue(packets), keepEdges(keepEdges) {
        if (maxPulse) filter.emplace(*maxPulse);
    }

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished) return {nullptr, 0};
        edgeCount += count;
        return Read(filter ? filter->Pass(edges, count) : std::span<const U64>(edges, count));
    }
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished || !filter) return {nullptr, 0};
        return Read(filter->Reach(totalSamples));
    }
    hostside::EdgeBatch Finish(U64) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished) return {nullptr, 0};
        finished = true;
        const hostside::EdgeBatch last =
            filter ? Read(filter->Finish()) : hostside::EdgeBatch{nullptr, 0};
        queue.CaptureEnds();
        reader.Finish();
        return last;
    }

    U64 Edges() {
        std::lock_guard<std::mutex> lock(mutex);
        return edgeCount;
    }
    std::optional<Summary::DroppedPulses> Dropped() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!filter) return std::nullopt;
        return Summary::DroppedPulses{filter->MaxPulse(), filter->Dropped(),
                                      filter->WidestDropped()};
    }

private:
    // Reads the edges the filter kept; they are stored only when kept whole.
    hostside::EdgeBatch Read(std::span<const U64> edges) {
        reader.Edges(edges.data(), edges.size());
        if (!keepEdges) return {nullptr, 0};
        return {edges.data(), edges.size()};
    }

    std::mutex mutex;
    coarse::CoarseReader reader;
    PacketQueue& queue;
    std::optional<timing::GlitchFilter> filter;
    bool keepEdges;
    U64 edgeCount = 0;
    bool finished = false;
};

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
            if (filter.Accepts(packet, reading)) writer.WritePacket(packet, reading);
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
        for (const packets::Fault& fault : packet.Faults()) {
            if (fault.type != packets::FaultType::Cutout || fault.usCount == 0) continue;
            const auto length = static_cast<U64>(fault.us[0] * samplesPerUs + 0.5);
            cutouts->push_back({fault.sample, fault.sample + length});
        }
    }

    std::vector<timing::CutoutSpan>* cutouts;
    double samplesPerUs;
};

}  // namespace

int RunCoarsePass(RunPlan& plan, Output& outputs) {
    capture::CaptureReader& source = *plan.source;
    const U32 rateHz = plan.rateHz;
    std::cerr << plan.coarseNotice << "\n";
    WarnOfPluginOptions(plan);

    std::shared_ptr<hostside::Capture> capture = source.Open(plan.channels.dcc, rateHz);
    PacketQueue queue;
    const RunNeeds needs = outputs.Needs();
    auto tap = std::make_shared<CoarseTap>(rateHz, capture->InitialLevel() == BitHigh, queue,
                                           plan.maxPulseSamples, needs.wholeRun);
    capture->SetEdgeTap(tap);
    RunFindings findings;
    PacketOutput output(plan, outputs, needs.timingEvents ? &findings.cutouts : nullptr);

    std::optional<Interruption> stop;
    bool readerEnded = true;
    std::vector<packets::Packet> batch;
    {
        SourceReader reading(source, capture);
        ProgressBar progress(plan.progress, "reading");
        while (!capture->IsComplete()) {
            queue.TakeAll(batch, std::chrono::milliseconds(20));
            // Lines for the same terminal go on a line of their own.
            if (!batch.empty() && progress.SharesTerminal()) progress.Clear();
            output.Write(batch);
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
        totals.noPacketNote = NoPacketNote({totals.edges, source.ChannelNames(),
                                            plan.channels.dcc, rateHz, source.SampleRate(),
                                            RateTheWidthsFit(plan.reopen, plan.channels.dcc, rateHz)});
    }
    totals.packetTiming = &output.timing;
    totals.findings = &findings;
    totals.capture = capture.get();
    outputs.WriteSummary(totals);
    if (damaged) ReportDamage(source.Name(), capture->DamageReason());
    if (stop) return InterruptedStatus;
    return damaged ? BadInputStatus : 0;
}

}  // namespace app
