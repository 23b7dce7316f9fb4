// Read position of one run over one capture channel. Starts at sample 0; each
// advance moves to the next edge. The common case reads a cached block
// pointer; only when the cached edges run out does it look at the capture
// again, and only when the capture has no further edge yet does it wait.
#pragma once

#include <memory>

#include "CaptureStorage.h"
#include "RunState.h"
#include "analyzer/AnalyzerTypes.h"
#include "hostside/Capture.h"

class CaptureCursor {
public:
    CaptureCursor(std::shared_ptr<hostside::Capture> capture, RunState& run);

    U64 SampleNumber() const { return currentSample; }

    // Throws WorkerStopped once the run is stopped.
    void AdvanceToNextEdge() {
        if (nextIndex >= readableLimit) [[unlikely]] {
            Refill();
        }
        currentSample = block[nextIndex & hostside::CaptureStorage::Edges::BlockMask];
        ++nextIndex;
        if (run.stop.load(std::memory_order_relaxed)) [[unlikely]] {
            Stopped();
        }
    }

    hostside::CaptureStorage& Storage() { return storage; }

private:
    // Makes the edge at nextIndex readable, waiting for it if needed.
    void Refill();
    // Points the cache at the block of nextIndex, up to count published edges.
    void CacheBlock(U64 count);
    // Waits until the capture grows past nextIndex, completes, or the run stops.
    void WaitForGrowth();
    [[noreturn]] static void Stopped();

    std::shared_ptr<hostside::Capture> capture;  // keeps the storage alive for the run
    hostside::CaptureStorage& storage;
    RunState& run;
    U64 currentSample = 0;
    U64 nextIndex = 0;
    U64 readableLimit = 0;  // nextIndex below this can be read from block
    const U64* block = nullptr;
};
