// Inside of a Capture: the edges, the published counts, the wait point of a
// cursor that has caught up with the writer, and what release mode needs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "SegmentedArray.h"
#include "analyzer/AnalyzerTypes.h"
#include "hostside/EdgeTap.h"

namespace hostside {

class CaptureStorage {
public:
    // 64Ki edges a block: 2^37 edges a channel (years of a DCC signal).
    using Edges = SegmentedArray<U64, 16>;

    CaptureStorage(U32 rate, BitState level) : sampleRate(rate), initialLevel(level) {}

    // Wakes cursors waiting for edges, completion or a stop.
    void WakeWaiters() {
        std::lock_guard<std::mutex> lock(waitMutex);
        grown.notify_all();
    }

    const U32 sampleRate;
    const BitState initialLevel;
    Edges edges;
    std::atomic<U64> edgeCount{0};  // published: release by the writer, acquire by readers
    U64 lastEdge = 0;               // writer only
    std::atomic<U64> totalSamples{0};
    std::atomic<bool> complete{false};
    std::atomic<bool> damaged{false};
    mutable std::mutex waitMutex;  // guards damageReason and the wait on grown
    std::condition_variable grown;
    std::string damageReason;

    // The program's stage before the stored edges. Its calls come from the
    // writer, but a Fail from another thread (a run stopped by an interrupt)
    // finishes it too: the mutex, taken once a batch, keeps them apart.
    std::shared_ptr<EdgeTap> tap;
    std::mutex tapMutex;
    bool tapFinished = false;  // guarded by tapMutex
    // Set by the first cursor to read: a tap can no longer be put in front.
    std::atomic<bool> read{false};

    // Release mode (set before a run starts): the claiming cursor frees the
    // blocks it has read; releasedBelow is the first edge still stored.
    std::atomic<bool> releaseOnceRead{false};
    std::atomic<bool> releaseClaimed{false};
    std::mutex releaseMutex;  // held to free a block, and to read an edge in release mode
    std::atomic<U64> releasedBelow{0};
    std::condition_variable freed;  // a block freed or the capture complete (WaitForRoom)
};

}  // namespace hostside
