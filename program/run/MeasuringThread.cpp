#include "run/MeasuringThread.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "hostside/HostError.h"

namespace app {

MeasuringThread::MeasuringThread(timing::TimingAnalyzer& analyzer, TimingPublisher* publisher,
                                 timing::FaultLog* log)
    : analyzer(analyzer),
      publisher(publisher),
      log(log),
      // Not cleared: every slot is written before it is read.
      ring(std::make_unique_for_overwrite<std::uint64_t[]>(RingEdges)) {
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        throw hostside::HostError(std::string("could not start the timing measurement's thread (") +
                                  error.what() + "): free system resources and run again");
    }
}

MeasuringThread::~MeasuringThread() {
    if (joined) return;
    closing.store(true, std::memory_order_seq_cst);
    Wake();
    thread.join();
}

// The sleeper says it sleeps before it looks at what it waits for, and the
// waker changes what it waits for before it looks for a sleeper (both in one
// total order): either the sleeper sees the change, or the waker sees the
// sleeper and wakes it under the lock, once it is waiting.
template <typename Done>
void MeasuringThread::SleepUntil(Done done) {
    if (done()) return;
    std::unique_lock<std::mutex> lock(mutex);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    changed.wait(lock, done);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void MeasuringThread::Wake() {
    if (sleepers.load(std::memory_order_seq_cst) == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
}

void MeasuringThread::Hand(const std::uint64_t* edges, std::size_t count) {
    while (count > 0) {
        const std::uint64_t at = handed.load(std::memory_order_relaxed);
        SleepUntil([&] { return Ended() || at - fed.load(std::memory_order_seq_cst) < RingEdges; });
        if (Ended()) break;
        const std::uint64_t room = RingEdges - (at - fed.load(std::memory_order_acquire));
        const std::size_t place = at % RingEdges;
        const std::size_t n = std::min<std::uint64_t>({count, room, RingEdges - place});
        std::copy(edges, edges + n, ring.get() + place);
        handed.store(at + n, std::memory_order_seq_cst);
        Wake();
        edges += n;
        count -= n;
    }
}

void MeasuringThread::RethrowFailure() const {
    if (Ended() && failed) std::rethrow_exception(failure);
}

void MeasuringThread::Finish(std::uint64_t totalSamples) {
    finishAt = totalSamples;
    finishing.store(true, std::memory_order_seq_cst);
    Wake();
}

void MeasuringThread::AwaitFed(std::uint64_t edges) {
    if (fed.load(std::memory_order_acquire) >= edges || Ended()) return;
    // The measurement may be waiting for the fault notes to take records:
    // it must not while they wait for it.
    if (log != nullptr) log->SetConsumerWaiting(true);
    SleepUntil([&] { return fed.load(std::memory_order_seq_cst) >= edges || Ended(); });
    if (log != nullptr) log->SetConsumerWaiting(false);
}

void MeasuringThread::Join() {
    if (!joined) {
        SleepUntil([&] { return Ended(); });
        thread.join();
        joined = true;
    }
    if (failed) std::rethrow_exception(failure);
}

void MeasuringThread::Run() {
    try {
        for (;;) {
            const std::uint64_t from = fed.load(std::memory_order_relaxed);
            SleepUntil([&] {
                return handed.load(std::memory_order_seq_cst) != from ||
                       finishing.load(std::memory_order_seq_cst) ||
                       closing.load(std::memory_order_seq_cst);
            });
            if (closing.load(std::memory_order_seq_cst)) break;
            // Finish comes after the last edge handed: seen finishing, the
            // count handed is final.
            const bool last = finishing.load(std::memory_order_seq_cst);
            const std::uint64_t to = handed.load(std::memory_order_seq_cst);
            if (to == from && last) {
                analyzer.Finish(finishAt);
                break;
            }
            FeedStretch(from, to);
        }
    } catch (...) {
        failure = std::current_exception();
        failed = true;
    }
    ended.store(true, std::memory_order_seq_cst);
    Wake();
}

// Feeds the ring's edges from..to, a stretch at a time: the tap gets room
// back and the fault notes see progress as each one is measured.
void MeasuringThread::FeedStretch(std::uint64_t from, std::uint64_t to) {
    while (from < to) {
        const std::size_t place = from % RingEdges;
        const std::size_t n = std::min<std::uint64_t>({to - from, StretchEdges, RingEdges - place});
        if (holdBack) holdBack();
        const std::uint64_t* edges = ring.get() + place;
        analyzer.Feed(edges, n);
        if (publisher != nullptr) publisher->AfterBatch(analyzer, edges[n - 1]);
        from += n;
        fed.store(from, std::memory_order_seq_cst);
        Wake();
    }
}

}  // namespace app
