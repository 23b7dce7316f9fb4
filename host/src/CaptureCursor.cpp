#include "CaptureCursor.h"

#include <algorithm>
#include <utility>

#include "WorkerStopped.h"

using hostside::CaptureStorage;

CaptureCursor::CaptureCursor(std::shared_ptr<hostside::Capture> source, RunState& runState)
    : capture(std::move(source)), storage(*capture->storage), run(runState) {}

void CaptureCursor::Stopped() {
    throw WorkerStopped{};
}

void CaptureCursor::CacheBlock(U64 count) {
    const U64 blockIndex = nextIndex / CaptureStorage::Edges::BlockSize;
    block = storage.edges.Block(blockIndex);
    readableLimit = std::min(count, (blockIndex + 1) * CaptureStorage::Edges::BlockSize);
}

void CaptureCursor::Refill() {
    for (;;) {
        if (run.stop.load(std::memory_order_relaxed)) Stopped();
        const U64 count = storage.edgeCount.load(std::memory_order_acquire);
        if (nextIndex < count) {
            CacheBlock(count);
            return;
        }
        if (storage.complete.load(std::memory_order_acquire)) {
            // The last edges may have been published just before completion.
            if (nextIndex < storage.edgeCount.load(std::memory_order_acquire)) continue;
            run.IdleUntilStopped();
            Stopped();
        }
        WaitForGrowth();
    }
}

void CaptureCursor::WaitForGrowth() {
    std::unique_lock<std::mutex> lock(storage.waitMutex);
    storage.grown.wait(lock, [this] {
        return nextIndex < storage.edgeCount.load(std::memory_order_acquire) ||
               storage.complete.load(std::memory_order_acquire) ||
               run.stop.load(std::memory_order_relaxed);
    });
}
