/*
 * Runs a plug-in's WorkerThread on its own thread and lets other threads wait for it, stop it and
 * read how it ended. Start clears the previous run's results, cursors and end state, then launches
 * RunWorker, which turns exceptions other than WorkerStopped into a failure text and finishes in
 * EndRun. Waiters sleep on the run's condition variable and test its flags under its mutex. Stop
 * raises the stop flag before it wakes the waiters, then joins, unless the worker itself called
 * it. ChannelData makes a channel's cursor when it is first asked for in a run.
 */
#include "AnalyzerCore.h"

#include <exception>
#include <string>
#include <system_error>

#include "CaptureCursor.h"
#include "ResultsAccess.h"
#include "WorkerStopped.h"
#include "analyzer/Analyzer.h"
#include "hostside/HostError.h"

AnalyzerCore::~AnalyzerCore() {
    // Joins the worker except when running on the worker's own thread. A std::thread destroyed
    // while joinable would terminate the program.
    Stop();
    // Only left joinable when the worker itself destroys its analyzer.
    if (worker.joinable()) worker.detach();
}

void AnalyzerCore::Start(Analyzer& analyzer) {
    Stop();
    std::lock_guard<std::mutex> threadLock(threadMutex);
    {
        // No reader may keep using the old results: the new run deletes them.
        std::unique_lock<std::shared_mutex> guard(resultsGuard);
        results = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(channelsMutex);
        // Pointers that ChannelData returned for the previous run die here; the new run gets fresh
        // cursors on demand.
        cursors.clear();
    }
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.idle = false;
        run.ended = false;
        run.failure.clear();
    }
    // Lowered only after the Stop above, since an old worker still running could otherwise miss
    // its order to stop.
    run.stop.store(false, std::memory_order_relaxed);
    progress.store(0, std::memory_order_relaxed);
    try {
        worker = std::thread([this, &analyzer] { RunWorker(analyzer); });
    } catch (const std::system_error& error) {
        // The ended flag was cleared above, so without this a waiter would wait for a worker that
        // does not exist.
        EndRun(std::string("could not start the worker thread: ") + error.what());
        throw hostside::HostError(std::string("could not start the worker thread (") +
                                  error.what() + "): free system resources and start again");
    }
    workerId.store(worker.get_id());
}

void AnalyzerCore::RunWorker(Analyzer& analyzer) {
    std::string failure;
    try {
        analyzer.WorkerThread();
    } catch (const WorkerStopped&) {
        // The normal end of a run: the host stopped it.
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "an exception without a message";
    } catch (...) {
        failure = "an exception that is not a std::exception";
    }
    EndRun(std::move(failure));
}

void AnalyzerCore::EndRun(std::string failure) {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.failure = std::move(failure);
    run.ended = true;
    run.idle = true;
    run.changed.notify_all();
}

void AnalyzerCore::WakeAll() {
    {
        std::lock_guard<std::mutex> lock(channelsMutex);
        for (ChannelCursor& entry : cursors) entry.cursor->Storage().WakeWaiters();
    }
    run.WakeWaiters();
}

void AnalyzerCore::Stop() {
    run.stop.store(true, std::memory_order_relaxed);
    WakeAll();
    // The worker stopping itself can only raise the flag; it unwinds when its
    // cursor takes its next stretch of edges (a few thousand at most).
    if (workerId.load() == std::this_thread::get_id()) return;
    std::lock_guard<std::mutex> threadLock(threadMutex);
    if (worker.joinable()) worker.join();
    workerId.store(std::thread::id{});
}

bool AnalyzerCore::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(run.mutex);
    auto quiet = [this] { return run.idle || run.ended; };
    const auto now = std::chrono::steady_clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::time_point::max() - now);
    // Adding a huge timeout such as milliseconds::max() to now would overflow the clock, so such a
    // wait gets no deadline at all.
    if (timeout >= room) {
        run.changed.wait(lock, quiet);
        return true;
    }
    return run.changed.wait_until(lock, now + timeout, quiet);
}

// The results guard before the run's mutex, as a release of results takes them.
bool AnalyzerCore::WaitUntilIdleOrFrames(U64 frames, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::shared_lock<std::shared_mutex> guard(resultsGuard);
    std::unique_lock<std::mutex> lock(run.mutex);
    run.framesReady = false;
    if (run.idle || run.ended) return true;
    if (results != nullptr && ResultsAccess::Store(*results).WakeAtFrames(frames)) return false;
    // Released before the sleep so that the results can be replaced meanwhile. The run's mutex
    // stays held until wait_until lets go of it, so a change made under that mutex cannot slip in
    // between the checks above and the sleep.
    guard.unlock();
    run.changed.wait_until(lock, deadline, [this] { return run.idle || run.ended || run.framesReady; });
    // False covers both enough frames and a timeout.
    return run.idle || run.ended;
}

bool AnalyzerCore::IsRunning() {
    std::lock_guard<std::mutex> lock(run.mutex);
    return !run.ended;
}

bool AnalyzerCore::IsQuiet() {
    std::lock_guard<std::mutex> lock(run.mutex);
    return run.idle || run.ended;
}

std::string AnalyzerCore::Failure() {
    std::lock_guard<std::mutex> lock(run.mutex);
    return run.failure;
}

void AnalyzerCore::Attach(const Channel& channel, std::shared_ptr<hostside::Capture> capture) {
    std::lock_guard<std::mutex> lock(channelsMutex);
    for (auto& entry : captures) {
        if (entry.first == channel) {
            // Only the table entry changes: a cursor already made for this channel is not touched.
            // A null capture is accepted and counts as none in ChannelData.
            entry.second = std::move(capture);
            return;
        }
    }
    captures.emplace_back(channel, std::move(capture));
}

AnalyzerChannelData* AnalyzerCore::ChannelData(const Channel& channel) {
    std::lock_guard<std::mutex> lock(channelsMutex);
    for (ChannelCursor& entry : cursors) {
        // Asking again within a run gives the same object, so the reading position carries on.
        if (entry.channel == channel) return entry.data.get();
    }
    std::shared_ptr<hostside::Capture> capture;
    for (auto& entry : captures) {
        if (entry.first == channel && entry.second) capture = entry.second;
    }
    if (!capture) {
        // A channel without a capture reads as a flat line: no edges, complete.
        capture = std::make_shared<hostside::Capture>(sampleRate.load(), BitLow);
        capture->Complete();
    }
    auto cursor = std::make_unique<CaptureCursor>(std::move(capture), run);
    CaptureCursor* raw = cursor.get();
    // Owned by the channel data from here on, whatever push_back does.
    auto data = std::make_unique<AnalyzerChannelData>(std::move(cursor));
    cursors.push_back(ChannelCursor{channel, std::move(data), raw});
    // Growth of the vector moves the unique_ptr, not the object, so this pointer holds until the
    // cursors are cleared.
    return cursors.back().data.get();
}
