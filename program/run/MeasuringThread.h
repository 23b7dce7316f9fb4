// The timing measurement of a run on a thread of its own. The reader's tap
// hands it a copy of the edges it keeps and goes on storing them for the
// plug-in, so the measuring runs beside the reading and the decoding instead
// of inside the reader's thread.
//
// The copies go through one ring of edges made when the thread starts: no
// allocation per batch. The tap waits while the ring is full (the measuring
// is that far behind), so memory stays flat however fast the reader is. On
// the measuring thread each stretch of the ring is fed to the analyzer, then
// the timing so far is offered to the live outputs (TimingPublisher).
//
// The fault notes read records the measurement makes ahead of the plug-in's
// markers; AwaitFed lets them wait until it has read as far as the plug-in.
//
// Waiting: whoever waits sleeps on one condition variable and says so; the
// other side takes the lock to wake it only then, so a run that never waits
// takes no lock per batch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "run/TimingPublisher.h"
#include "timing/FaultLog.h"
#include "timing/TimingAnalyzer.h"

namespace app {

class MeasuringThread {
public:
    // Edges fed to the analyzer at a time, and stretches the ring holds: the
    // tap runs up to this far ahead (about 1 MB of edges).
    static constexpr std::size_t StretchEdges = 16 * 1024;
    static constexpr std::size_t Stretches = 8;

    // publisher and log may be null; log is the analyzer's fault log, told
    // while someone waits for the measurement (it must not wait for them).
    MeasuringThread(timing::TimingAnalyzer& analyzer, TimingPublisher* publisher,
                    timing::FaultLog* log);
    MeasuringThread(const MeasuringThread&) = delete;
    MeasuringThread& operator=(const MeasuringThread&) = delete;
    // Ends the thread; edges handed and not yet measured by then are dropped
    // (a pass that ends without Finish, on an error).
    ~MeasuringThread();

    // The tap's side, called under the capture's tap lock (one caller at a
    // time). Copies the edges into the ring, waiting for room; once the
    // measurement has ended (failed), drops them.
    void Hand(const std::uint64_t* edges, std::size_t count);
    // What the measurement threw, rethrown on the caller's thread (the
    // reader's, so that it ends the reading as if it had measured itself).
    void RethrowFailure() const;
    // No edge comes any more: the measurement finishes at totalSamples once
    // it has fed every edge handed. Never throws (the capture's Complete).
    void Finish(std::uint64_t totalSamples);

    // Any thread: returns once the measurement has fed at least `edges`
    // edges, or has ended (finished or failed). Sleeps meanwhile.
    void AwaitFed(std::uint64_t edges);
    std::uint64_t Fed() const { return fed.load(std::memory_order_acquire); }

    // Waits for the end of the measurement after Finish, joins the thread and
    // rethrows what the measurement threw. Everything that reads the analyzer
    // comes after this; calling it again only rethrows.
    void Join();

    // For tests: called on the measuring thread before each stretch is fed.
    void SetHoldBack(std::function<void()> hold) { holdBack = std::move(hold); }

private:
    static constexpr std::size_t RingEdges = StretchEdges * Stretches;

    void Run();
    void FeedStretch(std::uint64_t from, std::uint64_t to);
    // Sleeps until done() holds.
    template <typename Done>
    void SleepUntil(Done done);
    // Wakes whoever sleeps (cheap when nobody does).
    void Wake();
    bool Ended() const { return ended.load(std::memory_order_seq_cst); }

    timing::TimingAnalyzer& analyzer;
    TimingPublisher* publisher;
    timing::FaultLog* log;
    std::function<void()> holdBack;
    std::unique_ptr<std::uint64_t[]> ring;

    std::atomic<std::uint64_t> handed{0};  // edges copied into the ring, since the start
    std::atomic<std::uint64_t> fed{0};     // edges fed to the analyzer
    std::atomic<bool> finishing{false};    // Finish was called: no more edges
    std::uint64_t finishAt = 0;            // written before finishing is set
    std::atomic<bool> closing{false};      // the owner ends the thread early
    std::atomic<bool> ended{false};        // Run has returned
    std::exception_ptr failure;            // written before ended is set
    bool failed = false;                   // likewise

    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> sleepers{0};

    std::thread thread;
    bool joined = false;
};

}  // namespace app
