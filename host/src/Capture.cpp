/*
 * Holds one channel's recording as a starting level plus the rising sample numbers where it flips,
 * and lets one thread append while others read. A batch is checked whole, goes through the edge
 * tap if one is set, and is then stored and published by Store, which wakes the waiting readers.
 * Complete and Fail end the recording after taking the tap's last edges. When edges are released
 * once read, WaitForRoom lets the appending side hold back until enough have been freed.
 */
#include "hostside/Capture.h"

#include <string>
#include <utility>
#include <vector>

#include "CaptureStorage.h"
#include "hostside/HostError.h"

namespace hostside {
namespace {

// Never lowers the value. A failed exchange reloads current, so the loop also ends when another
// thread has meanwhile stored something as high.
void RaiseTo(std::atomic<U64>& value, U64 atLeast) {
    U64 current = value.load(std::memory_order_relaxed);
    while (current < atLeast &&
           !value.compare_exchange_weak(current, atLeast, std::memory_order_release,
                                        std::memory_order_relaxed)) {
    }
}

// Checks a batch against the stored edges before anything of it is stored.
void ValidateEdges(const CaptureStorage& storage, const U64* edges, U64 count) {
    if (storage.complete.load(std::memory_order_relaxed)) {
        throw HostError(
            "edges appended to a capture already marked complete: append every edge "
            "before calling Complete()");
    }
    if (count > 0 && edges == nullptr) {
        throw HostError("AppendEdges was given a null edge array with a non-zero count");
    }
    const U64 stored = storage.edgeCount.load(std::memory_order_relaxed);
    // Compared against the room left, because stored + count could overflow for a huge count.
    if (count > CaptureStorage::Edges::Capacity - stored) {
        throw HostError("capture has too many edges for one channel (limit " +
                        std::to_string(CaptureStorage::Edges::Capacity) +
                        "): split the capture into shorter parts");
    }
    // Nothing is stored until the whole batch has passed. After edge 10, a batch of 12, 12 is
    // refused at its second entry and the 12 before it is not kept either.
    U64 previous = storage.lastEdge;
    for (U64 i = 0; i < count; ++i) {
        if (edges[i] == 0 || edges[i] <= previous) {
            throw HostError("capture edge " + std::to_string(stored + i) + " at sample " +
                            std::to_string(edges[i]) + " does not follow sample " +
                            std::to_string(previous) +
                            ": edges must be strictly increasing and at least 1");
        }
        previous = edges[i];
    }
}

}  // namespace

Capture::Capture(U32 sampleRateHz, BitState initialLevel)
    : storage(std::make_unique<CaptureStorage>(sampleRateHz, initialLevel)) {}

Capture::~Capture() = default;

U32 Capture::SampleRate() const {
    return storage->sampleRate;
}

BitState Capture::InitialLevel() const {
    return storage->initialLevel;
}

void Capture::AppendEdges(const U64* edges, U64 count) {
    ValidateEdges(*storage, edges, count);
    if (storage->tap) {
        std::lock_guard<std::mutex> lock(storage->tapMutex);
        // Asked again under the lock: Complete may have finished the tap after ValidateEdges
        // looked at the complete flag.
        if (storage->tapFinished) {
            throw HostError(
                "edges appended to a capture already marked complete: append every edge "
                "before calling Complete()");
        }
        Store(storage->tap->Pass(edges, count));
        return;
    }
    Store(EdgeBatch{edges, count});
}

// Stores a checked batch and publishes it to the cursors.
void Capture::Store(EdgeBatch batch) {
    // The tap can hand back an empty batch, and count - 1 below would then wrap.
    if (batch.count == 0) return;
    // The count is loaded here and stored later, not added to atomically, so only one thread may
    // append at a time.
    const U64 stored = storage->edgeCount.load(std::memory_order_relaxed);
    for (U64 i = 0; i < batch.count; ++i) storage->edges.Slot(stored + i) = batch.edges[i];
    storage->lastEdge = batch.edges[batch.count - 1];
    // An edge at s means sample s exists.
    RaiseTo(storage->totalSamples, storage->lastEdge + 1);
    // The count goes last, with release order: a reader that sees it also finds the new slots
    // filled and the sample total already past the last edge.
    storage->edgeCount.store(stored + batch.count, std::memory_order_release);
    storage->WakeWaiters();
}

void Capture::AppendEdge(U64 sample) {
    AppendEdges(&sample, 1);
}

void Capture::ExtendTo(U64 totalSamples) {
    if (storage->tap) {
        std::lock_guard<std::mutex> lock(storage->tapMutex);
        // The tap's edges are stored before the total rises, so a reader that sees the longer
        // recording does not take the new stretch for one without edges.
        if (!storage->tapFinished) Store(storage->tap->Reach(totalSamples));
    }
    RaiseTo(storage->totalSamples, totalSamples);
}

void Capture::Complete() {
    if (storage->tap) {
        std::lock_guard<std::mutex> lock(storage->tapMutex);
        // Complete can run twice, for example when Fail follows it; the tap is finished only the
        // first time.
        if (!storage->tapFinished) {
            storage->tapFinished = true;
            Store(storage->tap->Finish(TotalSamples()));
        }
    }
    // Set only after the tap's last edges are in, since a reader that sees it takes the edge count
    // as final.
    storage->complete.store(true, std::memory_order_release);
    storage->WakeWaiters();
    // Taking the mutex before notifying closes the gap between a check and a wait in WaitForRoom,
    // where the wake-up would otherwise be lost.
    std::lock_guard<std::mutex> lock(storage->releaseMutex);
    storage->freed.notify_all();
}

void Capture::Fail(const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(storage->waitMutex);
        // The first reason is kept when Fail is called again, and it is in place before the flag
        // that announces it.
        if (!storage->damaged.load(std::memory_order_relaxed)) storage->damageReason = reason;
        storage->damaged.store(true, std::memory_order_release);
    }
    Complete();
}

bool Capture::WaitForRoom(U64 heldAtMost, std::chrono::milliseconds patience) {
    // If edges are not released, none will be freed and a wait would have no end, so there is
    // always room.
    if (!storage->releaseOnceRead.load(std::memory_order_acquire)) return true;
    std::unique_lock<std::mutex> lock(storage->releaseMutex);
    const auto roomOrDone = [this, heldAtMost] {
        // Edges held are those stored minus those freed: with 1000 stored, 400 freed and
        // heldAtMost 500, it waits until 500 are freed.
        return storage->complete.load(std::memory_order_acquire) ||
               storage->edgeCount.load(std::memory_order_relaxed) -
                       storage->releasedBelow.load(std::memory_order_relaxed) <=
                   heldAtMost;
    };
    while (!roomOrDone()) {
        const U64 before = storage->releasedBelow.load(std::memory_order_relaxed);
        // Patience starts over whenever some edges are freed, so a slow reader can make the whole
        // wait longer than patience. False means a full patience passed without any progress.
        const bool moved = storage->freed.wait_for(lock, patience, [&] {
            return roomOrDone() || storage->releasedBelow.load(std::memory_order_relaxed) != before;
        });
        if (!moved) return false;
    }
    return true;
}

void Capture::ReleaseEdgesOnceRead() {
    storage->releaseOnceRead.store(true, std::memory_order_release);
}

void Capture::SetEdgeTap(std::shared_ptr<EdgeTap> tap) {
    if (storage->tap) throw HostError("this capture has an edge tap already: set one tap only");
    if (storage->read.load(std::memory_order_acquire)) {
        throw HostError(
            "an edge tap was set after a run began reading the capture: set it before the run "
            "starts");
    }
    // No cursor has read yet: the edges stored so far are taken back and
    // passed through the tap like any later batch.
    const U64 count = storage->edgeCount.load(std::memory_order_relaxed);
    // A copy is needed because Store writes the tap's output into the same slots, starting again
    // from 0.
    std::vector<U64> early(count);
    for (U64 i = 0; i < count; ++i) early[i] = storage->edges.At(i);
    storage->edgeCount.store(0, std::memory_order_release);
    storage->lastEdge = 0;
    storage->tap = std::move(tap);
    const bool complete = storage->complete.load(std::memory_order_acquire);
    // Lifted while the edges are refilled, as the recording is not final until the tap has passed
    // everything on; Complete below then finishes the tap and sets it again.
    storage->complete.store(false, std::memory_order_release);
    Store(storage->tap->Pass(early.data(), count));
    Store(storage->tap->Reach(TotalSamples()));
    if (complete) Complete();
}

U64 Capture::EdgeCount() const {
    return storage->edgeCount.load(std::memory_order_acquire);
}

U64 Capture::Edge(U64 index) const {
    const U64 count = EdgeCount();
    if (index >= count) {
        throw HostError("capture edge index " + std::to_string(index) + " is past the " +
                        std::to_string(count) + " edges stored: check EdgeCount() first");
    }
    if (!storage->releaseOnceRead.load(std::memory_order_acquire)) return storage->edges.At(index);
    // The run's cursor may be freeing blocks: hold it off while reading.
    std::lock_guard<std::mutex> lock(storage->releaseMutex);
    if (index < storage->releasedBelow.load(std::memory_order_relaxed)) {
        throw HostError("capture edge " + std::to_string(index) +
                        " was freed after the run read it (this capture releases its edges once "
                        "read); keep the edges by not asking for their release");
    }
    return storage->edges.At(index);
}

U64 Capture::TotalSamples() const {
    return storage->totalSamples.load(std::memory_order_acquire);
}

bool Capture::IsComplete() const {
    return storage->complete.load(std::memory_order_acquire);
}

bool Capture::IsDamaged() const {
    return storage->damaged.load(std::memory_order_acquire);
}

std::string Capture::DamageReason() const {
    // Fail writes the string under this mutex, so it is copied under it too. It is empty as long
    // as nothing failed.
    std::lock_guard<std::mutex> lock(storage->waitMutex);
    return storage->damageReason;
}

// Only whether the edge count is odd matters: 3 edges leave the opposite of the initial level, 4
// bring it back.
BitState Capture::LevelAtEnd() const {
    // Every edge flips the level.
    return static_cast<BitState>(storage->initialLevel ^ (EdgeCount() & 1));
}

}  // namespace hostside
