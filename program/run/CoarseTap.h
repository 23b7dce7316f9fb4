// The coarse reader on the reader's thread: a tap on the capture gives every
// edge (through the glitch filter of --ignore-pulses) to the coarse reader,
// whose packets wait in a queue for the thread that writes them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "coarse/CoarseReader.h"
#include "hostside/EdgeTap.h"
#include "output/Summary.h"
#include "packets/Packet.h"
#include "run/RunTap.h"
#include "timing/GlitchFilter.h"

namespace app {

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
// reader (and to an output's watch, the view's), and none is stored, so
// memory stays flat however long the capture.
// Called on the reading thread, except that an interrupt ends the capture
// (and so calls Finish) from the other: hence the lock, taken once a batch.
// With --ignore-pulses the edges pass the glitch filter first.
class CoarseTap : public hostside::EdgeTap {
public:
    // trackWatch: an output's watch of the kept edges (the view's), or null;
    // observer: another reader of them (where the track went quiet, for the
    // decoders' answers), or null.
    CoarseTap(U32 rateHz, bool initialHigh, PacketQueue& packets, std::optional<U64> maxPulse,
              EdgeWatch* trackWatch, EdgeObserver* observer = nullptr)
        : reader(rateHz, initialHigh, packets),
          queue(packets),
          trackWatch(trackWatch),
          observer(observer) {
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
        if (finished) return {nullptr, 0};
        const hostside::EdgeBatch kept =
            filter ? Read(filter->Reach(totalSamples)) : hostside::EdgeBatch{nullptr, 0};
        if (observer) observer->Reached(totalSamples);
        return kept;
    }
    hostside::EdgeBatch Finish(U64 totalSamples) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished) return {nullptr, 0};
        finished = true;
        const hostside::EdgeBatch last =
            filter ? Read(filter->Finish()) : hostside::EdgeBatch{nullptr, 0};
        queue.CaptureEnds();
        reader.Finish();
        if (observer) observer->Finished(totalSamples);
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
    // Reads the edges the filter kept; none is stored.
    hostside::EdgeBatch Read(std::span<const U64> edges) {
        reader.Edges(edges.data(), edges.size());
        if (observer && !edges.empty()) observer->Edges(edges.data(), edges.size());
        if (trackWatch && !edges.empty()) trackWatch->Edges(edges.data(), edges.size());
        return {nullptr, 0};
    }

    std::mutex mutex;
    coarse::CoarseReader reader;
    PacketQueue& queue;
    std::optional<timing::GlitchFilter> filter;
    EdgeWatch* trackWatch;
    EdgeObserver* observer;
    U64 edgeCount = 0;
    bool finished = false;
};


}  // namespace app
