/*
 * Decodes a capture without the plug-in, on two threads. The reading thread drives the capture,
 * whose edge tap feeds the coarse reader, and finished packets go into a queue. The calling thread
 * empties that queue about every 20 ms, interprets, counts and filters the packets, writes them,
 * and watches for an interrupt. Once the capture is complete or stopped, the queue is drained one
 * last time and the totals go to the writer or to the extension. The tap and the queue each have
 * their own lock, as both threads reach them.
 */
#include "run/CoarseDecode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run/CaptureLength.h"
#include "run/ChannelChoice.h"
#include "terminal/InterruptWatch.h"
#include "output/JsonLinesWriter.h"
#include "run/NoPacketNote.h"
#include "output/PacketCsvWriter.h"
#include "output/PacketWriter.h"
#include "output/Summary.h"
#include "terminal/ProgressBar.h"
#include "run/RateChoice.h"
#include "run/SourceFactory.h"
#include "run/SourceReader.h"
#include "commands/UserError.h"
#include "capture/SampleRateText.h"
#include "coarse/CoarseReader.h"
#include "coarse/PacketTiming.h"
#include "hostside/EdgeTap.h"
#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"
#include "timing/GlitchFilter.h"

namespace app {

namespace {

// Packets on their way from the reading thread to the one that writes them.
class PacketQueue : public coarse::PacketListener {
public:
    void Take(const packets::Packet& packet) override {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(packet);
        arrived.notify_one();
    }

    // Waits up to the time for packets, then moves out those that came.
    void TakeAll(std::vector<packets::Packet>& into, std::chrono::milliseconds wait) {
        // The vector is emptied before the swap, so the queue gets back an empty one, along with
        // the memory it already had. After a timeout the swap leaves the caller with no packets,
        // which is not an error.
        into.clear();
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, wait, [this] { return !waiting.empty(); });
        into.swap(waiting);
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<packets::Packet> waiting;
};

// Between the file's reader and the capture: every edge goes to the coarse
// reader and none is stored, so memory stays flat however long the capture.
// Called on the reading thread, except that an interrupt ends the capture
// (and so calls Finish) from the other: hence the lock, taken once a batch.
// With --ignore-pulses the edges pass the glitch filter first.
class CoarseTap : public hostside::EdgeTap {
public:
    CoarseTap(U32 rateHz, bool initialHigh, coarse::PacketListener& packets,
              std::optional<U64> maxPulse)
        : reader(rateHz, initialHigh, packets) {
        if (maxPulse) filter.emplace(*maxPulse);
    }

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Once Finish has run, late edges are dropped and not counted, so the reader gets none
        // after its own Finish and the edge count stays put.
        if (!finished) {
            Read(filter ? filter->Pass(edges, count) : std::span<const U64>(edges, count));
            // Counts the edges as they came from the file, before the glitch filter takes any out.
            edgeCount += count;
        }
        // An empty batch hands nothing on to the capture, which is what keeps the edges from being
        // stored.
        return {nullptr, 0};
    }
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Lets the filter release edges on the strength of the time reached, even though no new
        // edge has come. Without a filter there is nothing held back and nothing to do.
        if (!finished && filter) Read(filter->Reach(totalSamples));
        return {nullptr, 0};
    }
    hostside::EdgeBatch Finish(U64) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (!finished) {
            // The filter is emptied before the reader is finished, so that its last edges still
            // count towards a packet.
            if (filter) Read(filter->Finish());
            reader.Finish();
        }
        // Makes a second call harmless, whether it comes from the reading thread or from an
        // interrupt.
        finished = true;
        return {nullptr, 0};
    }

    U64 Edges() {
        std::lock_guard<std::mutex> lock(mutex);
        return edgeCount;
    }
    // Empty when no filter was asked for, which differs from a filter that dropped 0 pulses.
    std::optional<Summary::DroppedPulses> Dropped() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!filter) return std::nullopt;
        return Summary::DroppedPulses{filter->MaxPulse(), filter->Dropped(),
                                      filter->WidestDropped()};
    }

private:
    void Read(std::span<const U64> edges) { reader.Edges(edges.data(), edges.size()); }

    std::mutex mutex;
    coarse::CoarseReader reader;
    std::optional<timing::GlitchFilter> filter;
    U64 edgeCount = 0;
    bool finished = false;
};

// A pulse shorter than a sample period shows as one sample, or not at all:
// --ignore-pulses drops pulses of as many samples as a pulse of its width
// can cover, at least one.
std::optional<U64> MaxPulse(const DecodeOptions& options, U32 rateHz) {
    if (!options.ignorePulsesSeconds) return std::nullopt;
    // At 250000 Hz a width of 10 us is 2.5 samples and gives 3, while 1 us is 0.25 and gives 1.
    // The tiny subtraction keeps a product that rounding left just above a whole number, such as
    // 3.0000000000004, from going up to 4.
    const double samples = std::ceil(*options.ignorePulsesSeconds * rateHz - 1e-9);
    return std::max<U64>(1, static_cast<U64>(samples));
}

std::unique_ptr<ResultWriter> MakeWriter(const DecodeOptions& options, std::ostream& out,
                                         U32 rateHz) {
    // JSON takes precedence, and quiet has no effect on it.
    if (options.json) return std::make_unique<JsonLinesWriter>(out);
    return std::make_unique<PacketWriter>(out, rateHz, options.quiet);
}

// Ends the run with a UserError when an export path is given. It is called before the channel
// search, so that the user need not wait for a pass over the file to learn of it.
void RefuseExport(const DecodeOptions& options, const std::string& name, U32 rateHz,
                  U32 pluginMinimumHz) {
    if (options.exportPath.empty()) return;
    const std::string minimum = capture::SigrokRateText(pluginMinimumHz);
    throw UserError(name + ": --export runs the plug-in's own export, and the plug-in reads " +
                    "nothing at " + capture::SigrokRateText(rateHz) + " (it needs " + minimum +
                    " or more); leave out --export (--packets or --json show the packets the "
                    "coarse reader reads), or capture at " +
                    minimum + " or more");
}

// Options that only the plug-in takes say so rather than go unheeded.
void WarnOfPluginOptions(const DecodeOptions& options, U32 rateHz) {
    std::vector<std::string> given;
    if (options.strict) given.emplace_back("--strict");
    if (options.settingsText) given.emplace_back("--settings");
    if (options.markers) given.emplace_back("--markers");
    if (given.empty()) return;
    std::string names = given.front();
    for (std::size_t i = 1; i < given.size(); ++i) {
        // The last name is joined with "and", the earlier ones with commas: three options give
        // "--strict, --settings and --markers".
        names += (i + 1 == given.size() ? " and " : ", ") + given[i];
    }
    std::cerr << "railsnoop: warning: " << names << (given.size() == 1 ? " is" : " are")
              << " for the plug-in, which reads nothing at " << capture::SigrokRateText(rateHz)
              << ": left out\n";
}

// Reads each packet for its meaning and writes those the filters let through.
class PacketOutput {
public:
    PacketOutput(const DecodeOptions& options, ResultWriter& writer, U32 rateHz)
        : timing(rateHz),
          reader(options.packetReading.reading, rateHz),
          filter(options.packetReading.filter),
          writer(writer) {}

    void Write(const std::vector<packets::Packet>& batch) {
        for (const packets::Packet& packet : batch) {
            // Timing, meaning and the count of whole packets come before the filter, so the totals
            // cover packets that are not shown as well.
            timing.Add(packet);
            const packets::Reading reading = reader.Read(packet);
            if (!packet.broken) ++whole;
            if (filter.Accepts(reading)) writer.WritePacket(packet, reading);
        }
        // Runs for a batch with packets even if the filter let none of them through; an empty
        // batch, as after a timeout, does not reach the writer.
        if (!batch.empty()) writer.EndBatch();
    }

    coarse::PacketTiming timing;
    packets::PacketReader reader;
    packets::PacketFilter filter;
    // Not owned: the writer must outlive this object, as it does in RunCoarseDecode, where it is
    // made first.
    ResultWriter& writer;
    U64 whole = 0;
};

}  // namespace

int RunCoarseDecode(const DecodeOptions& options, capture::CaptureReader& source, U32 rateHz,
                    U32 pluginMinimumHz, std::ostream& out, PassExtension* extension) {
    // Set up ahead of the channel search, which polls for an interrupt too.
    InterruptWatch interrupts;
    const std::string notice = CoarseNotice(rateHz, pluginMinimumHz);
    RefuseExport(options, source.Name(), rateHz, pluginMinimumHz);
    // A given text is only looked up; without one the channels are searched with a reader of their
    // own, as this source is still to be decoded.
    const unsigned channel =
        options.channel.empty()
            ? FindDccChannel(source, rateHz, Reopener(options), UnitSizeDoubt(options))
            : ChooseChannel(source.ChannelNames(), options.channel, source.Name());
    std::cerr << notice << "\n";
    WarnOfPluginOptions(options, rateHz);

    std::shared_ptr<hostside::Capture> capture = source.Open(channel, rateHz);
    PacketQueue queue;
    // The tap needs the level before the first edge, because the edges are bare sample numbers and
    // say nothing of high or low.
    auto tap = std::make_shared<CoarseTap>(rateHz, capture->InitialLevel() == BitHigh, queue,
                                           MaxPulse(options, rateHz));
    // The tap must be in place before SourceReader starts to feed the capture, or the first edges
    // would pass it by.
    capture->SetEdgeTap(tap);
    std::unique_ptr<ResultWriter> shown =
        extension ? extension->Writer(rateHz) : MakeWriter(options, out, rateHz);
    std::optional<PacketCsvWriter> packetsCsv;
    // Declared after the two writers it refers to, so it is destroyed before them.
    std::optional<PacketCsvTee> withCsv;
    if (!options.packetsCsvPath.empty()) {
        packetsCsv.emplace(options.packetsCsvPath, rateHz);
        withCsv.emplace(*shown, *packetsCsv);
    }
    ResultWriter* writer = withCsv ? static_cast<ResultWriter*>(&*withCsv) : shown.get();
    PacketOutput output(options, *writer, rateHz);

    std::optional<Interruption> stop;
    bool readerEnded = true;
    std::vector<packets::Packet> batch;
    {
        SourceReader reading(source, capture);
        ProgressBar progress(options.progress, "reading");
        while (!capture->IsComplete()) {
            // The wait limits how long an interrupt or the end of the capture can go unnoticed
            // when no packets arrive, without the loop spinning.
            queue.TakeAll(batch, std::chrono::milliseconds(20));
            // Lines for the same terminal go on a line of their own.
            if (!batch.empty() && progress.SharesTerminal()) progress.Clear();
            output.Write(batch);
            progress.Update(capture->TotalSamples(), ExpectedLength(source, *capture), rateHz);
            if (InterruptWatch::Requested()) {
                // The position is noted before the reader is stopped, so it tells how far the
                // capture had come when the interrupt was seen.
                stop = Interruption{capture->TotalSamples(), ExpectedLength(source, *capture)};
                readerEnded = reading.StopWithin(std::chrono::milliseconds(500));
                break;
            }
        }
        if (!readerEnded) {
            std::cerr << "railsnoop: the input does not end; leaving without it\n";
            // Ends the process without running destructors, so nothing the reading thread may
            // still be using is destroyed under it.
            std::_Exit(InterruptedStatus);
        }
    }
    // Packets may have come in between the last take and the end of the loop. Without this second
    // take they would be missing from both the output and the totals.
    queue.TakeAll(batch, std::chrono::milliseconds(0));
    output.Write(batch);

    // After an interrupt the capture is not reported as damaged, and the interrupted status is the
    // one returned.
    const bool damaged = capture->IsDamaged() && !stop;
    Summary totals;
    totals.samples = capture->TotalSamples();
    totals.edges = tap->Edges();
    totals.sampleRateHz = rateHz;
    totals.damage = damaged ? capture->DamageReason() : std::string();
    totals.interrupted = stop;
    totals.dropped = tap->Dropped();
    totals.coarseNotice = notice;
    totals.coarsePackets = output.whole;
    // These point into output, which therefore has to live until the summary is written.
    totals.tally = &output.reader.Tally();
    totals.layout = &output.reader.LayoutState();
    // An interrupted run gets no such note, since packets might have followed in the part that was
    // not read.
    if (totals.Packets() == 0 && !stop) {
        totals.noPacketNote = NoPacketNote(
            {totals.edges, source.ChannelNames(), channel, rateHz, source.SampleRate()});
    }
    if (extension) {
        CoarseReportFacts facts;
        facts.source = source.Name();
        facts.notice = notice;
        facts.samples = totals.samples;
        facts.edges = totals.edges;
        // Without a filter the pulse facts keep their defaults.
        if (totals.dropped) {
            facts.maxPulse = totals.dropped->maxSamples;
            facts.pulsesDropped = totals.dropped->count;
            facts.widestDropped = totals.dropped->widestSamples;
        }
        extension->ReportCoarse(output.timing, facts);
    } else {
        writer->WriteSummary(totals);
    }
    if (packetsCsv) packetsCsv->Finish();
    if (damaged) ReportDamage(source.Name(), capture->DamageReason());
    if (stop) return InterruptedStatus;
    return damaged ? BadInputStatus : 0;
}

}  // namespace app
