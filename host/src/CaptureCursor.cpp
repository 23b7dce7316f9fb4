#include "CaptureCursor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "WorkerStopped.h"
#include "hostside/HostError.h"

using hostside::CaptureStorage;

CaptureCursor::CaptureCursor(std::shared_ptr<hostside::Capture> source, RunState& runState)
    : capture(std::move(source)), storage(*capture->storage), run(runState) {
    storage.read.store(true, std::memory_order_release);
}

void CaptureCursor::Stopped() {
    throw WorkerStopped{};
}

CaptureCursor::Stretch CaptureCursor::NextStretch() {
    ThrowIfStopped();
    if (!WaitForEdge()) {
        run.IdleUntilStopped();
        Stopped();
    }
    if (storage.releaseOnceRead.load(std::memory_order_acquire)) ClaimOrRelease();
    const U64 count = storage.edgeCount.load(std::memory_order_acquire);
    const U64 blockIndex = nextIndex / CaptureStorage::Edges::BlockSize;
    const U64 limit = std::min({count, (blockIndex + 1) * CaptureStorage::Edges::BlockSize,
                                nextIndex + MostInStretch});
    const U64* block = storage.edges.Block(blockIndex);
    const Stretch stretch{block + (nextIndex & CaptureStorage::Edges::BlockMask),
                          block + ((limit - 1) & CaptureStorage::Edges::BlockMask) + 1};
    nextIndex = limit;
    return stretch;
}

bool CaptureCursor::WaitForEdge() {
    for (;;) {
        ThrowIfStopped();
        if (nextIndex < storage.edgeCount.load(std::memory_order_acquire)) return true;
        if (storage.complete.load(std::memory_order_acquire)) {
            // The last edges may have been published just before completion.
            return nextIndex < storage.edgeCount.load(std::memory_order_acquire);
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

// Only the first reader of a releasing capture may free edges: a second one
// could be reading a block the first frees, or find it freed already.
void CaptureCursor::ClaimOrRelease() {
    if (!claimed) {
        claimed = true;
        releases = !storage.releaseClaimed.exchange(true, std::memory_order_acq_rel);
    }
    if (!releases) {
        throw hostside::HostError(
            "this capture frees its edges as its first run reads them, so no other run can "
            "read it: load the capture again to decode it once more");
    }
    ReleaseConsumedBlocks();
}

// Every edge below nextIndex has been read by the plug-in (it asks for a new
// stretch only after the last one is used up), so whole blocks below the
// block of nextIndex are done with. Once per block: the lock is not per
// stretch (only the claiming cursor moves releasedBelow).
void CaptureCursor::ReleaseConsumedBlocks() {
    const U64 firstKept = nextIndex / CaptureStorage::Edges::BlockSize;
    if (firstKept * CaptureStorage::Edges::BlockSize <=
        storage.releasedBelow.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> lock(storage.releaseMutex);
    const U64 released = storage.releasedBelow.load(std::memory_order_relaxed);
    for (U64 b = released / CaptureStorage::Edges::BlockSize; b < firstKept; ++b) {
        storage.edges.Release(b);
    }
    const U64 below = firstKept * CaptureStorage::Edges::BlockSize;
    if (below > released) {
        storage.releasedBelow.store(below, std::memory_order_release);
        storage.freed.notify_all();
    }
}
