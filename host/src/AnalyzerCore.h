// Host-side state behind an Analyzer: what the session set (settings, rates,
// captures), the registered results, and the worker run with its cursors.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "RunState.h"
#include "analyzer/AnalyzerChannelData.h"
#include "analyzer/AnalyzerResults.h"
#include "analyzer/AnalyzerSettings.h"
#include "analyzer/Channel.h"
#include "hostside/Capture.h"

class Analyzer;
class CaptureCursor;

class AnalyzerCore {
public:
    AnalyzerCore() = default;
    AnalyzerCore(const AnalyzerCore&) = delete;
    AnalyzerCore& operator=(const AnalyzerCore&) = delete;
    ~AnalyzerCore();

    // Stops a run in progress, then runs analyzer.WorkerThread on a new thread.
    void Start(Analyzer& analyzer);
    // Sets the stop flag, wakes every waiter and joins (unless called by the worker).
    void Stop();
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // As WaitUntilIdle, but also returns (false) once the run has committed frames frames.
    bool WaitUntilIdleOrFrames(U64 frames, std::chrono::milliseconds timeout);
    bool IsRunning();
    bool IsQuiet();  // the worker is parked at the end of its edges, or gone
    std::string Failure();

    void Attach(const Channel& channel, std::shared_ptr<hostside::Capture> capture);
    AnalyzerChannelData* ChannelData(const Channel& channel);

    AnalyzerSettings* settings = nullptr;
    // Guards the results pointer: exclusive to replace it, shared to use it.
    std::shared_mutex resultsGuard;
    AnalyzerResults* results = nullptr;
    // Serialises text requests: the results object has one result-string list.
    std::mutex textMutex;

    std::atomic<U32> sampleRate{0};
    std::atomic<U64> triggerSample{0};
    std::atomic<U32> simulationSampleRate{1'000'000};
    // Written by the worker at every frame: on a line of its own, away from
    // what the host reads meanwhile.
    alignas(64) std::atomic<U64> progress{0};
    // The host frees results as it passes them on: each run's store paces the worker.
    alignas(64) std::atomic<bool> paceResults{false};

    // The worker run's state: the results store paces the worker with it.
    RunState& Run() { return run; }

private:
    struct ChannelCursor {
        Channel channel;
        std::unique_ptr<AnalyzerChannelData> data;
        CaptureCursor* cursor;  // owned by data
    };

    void RunWorker(Analyzer& analyzer);
    void EndRun(std::string failure);
    void WakeAll();

    std::mutex channelsMutex;  // guards captures and cursors
    std::vector<std::pair<Channel, std::shared_ptr<hostside::Capture>>> captures;
    std::vector<ChannelCursor> cursors;

    std::mutex threadMutex;  // serialises starting and joining the worker
    std::thread worker;
    std::atomic<std::thread::id> workerId{};
    RunState run;
};
