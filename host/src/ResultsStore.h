// Inside of AnalyzerResults: frames and markers the worker appends while other
// threads read them, the result-string list, and the export progress hook.
//
// Only the worker appends. Each list has an "added" count (the worker's own)
// and a "committed" count that CommitResults publishes with release ordering;
// readers load it with acquire and never look past it. No element ever moves.
//
// A reader that has passed results on for good (a run written out as it goes)
// may release the blocks below a point; what lies there is gone, and asking
// for it throws HostError. The host releases only while no reader reads the
// store (it holds the results guard exclusively).
//
// Once the host frees results as it passes them on, it paces the run: a
// worker more than MostHeld frames ahead of what the host has freed waits in
// Commit, so a host slower than the decoding (output to a slow file) holds
// a bounded backlog, not the run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ResultStringList.h"
#include "RunState.h"
#include "SegmentedArray.h"
#include "analyzer/Channel.h"
#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"

class ResultsStore {
public:
    // The worker's calls, once a frame or marker: inline, so that the
    // plug-in's call into the library is the only call. Each list is filled
    // a block at a time; only a new block, or a channel not seen last, goes
    // out of line.
    U64 AddFrame(const Frame& frame) {
        const U64 index = framesAdded;
        if ((index & decltype(frames)::BlockMask) == 0) [[unlikely]] frameBlock = NewFrameBlock(index);
        frameBlock[index & decltype(frames)::BlockMask] = frame;
        framesAdded = index + 1;
        return index;
    }
    void AddMarker(U64 sample, MarkerType type, const Channel& channel) {
        const U64 index = markersAdded;
        if ((index & decltype(markers)::BlockMask) == 0) [[unlikely]] markerBlock = NewMarkerBlock(index);
        markerBlock[index & decltype(markers)::BlockMask] =
            StoredMarker{sample, framesAdded, type, ChannelNumber(channel)};
        markersAdded = index + 1;
    }
    // Markers before frames: a reader that loads the frame count first, then
    // the marker count, has every marker added before the frames it counts.
    void Commit() {
        markersCommitted.store(markersAdded, std::memory_order_release);
        framesCommitted.store(framesAdded, std::memory_order_release);
        if (framesAdded >= wakeAt.load(std::memory_order_relaxed)) [[unlikely]] WakeReader();
        if (RunState* run = pacer.load(std::memory_order_acquire); run != nullptr) {
            if (Held() > MostHeld) [[unlikely]] WaitForRoom(*run);
        }
    }

    // The run whose host waits for this store's frames (set as it is registered).
    void WatchedBy(RunState& run) { watcher.store(&run, std::memory_order_release); }
    // Host side, holding the watcher's mutex: the worker sets its framesReady
    // and wakes its waiters at the first commit that has frames frames. True
    // when they are committed already. A commit that crosses frames just as it
    // is set may miss it; the next commit, or the run going idle, wakes then.
    bool WakeAtFrames(U64 frames) {
        wakeAt.store(frames, std::memory_order_seq_cst);
        return FrameCount() >= frames;
    }
    // Publishes everything added; only while the worker cannot add (parked or gone).
    void PublishAll() { Commit(); }

    U64 FrameCount() const { return framesCommitted.load(std::memory_order_acquire); }
    Frame FrameAt(U64 index) const;
    U64 MarkerCount() const { return markersCommitted.load(std::memory_order_acquire); }
    hostside::Marker MarkerAt(U64 index) const;
    // The same for an index below a count the reader has loaded already: the
    // count the worker keeps moving is not read again (a cache line taken
    // from the worker at each frame and marker).
    Frame CountedFrameAt(U64 index) const;
    hostside::Marker CountedMarkerAt(U64 index) const;

    // Frees the whole blocks of frames below frames and of markers below
    // markers (both at most the committed counts). Nobody may read the store
    // meanwhile.
    void ReleaseBelow(U64 frames, U64 markers);
    // Host side, after a release: paces the run from now on (see above) and
    // wakes a worker waiting for room. A host that frees nothing for a few
    // seconds while the worker waits is not waited for again.
    void PaceWith(RunState& run);
    static constexpr U64 MostHeld = 128 * 1024;
    // Some frames, or some markers, were released: they can no longer be read whole.
    bool FramesReleased() const { return framesFreed.load(std::memory_order_relaxed) > 0; }
    bool MarkersReleased() const { return markersFreed.load(std::memory_order_relaxed) > 0; }

    ResultStringList strings;
    std::function<bool(U64, U64)> exportProgress;
    // The channel the plug-in names for its bubbles, set on the worker
    // thread while the host may already read the run's first batch.
    void SetBubbleChannel(const Channel& channel);
    std::optional<Channel> BubbleChannel() const;

private:
    mutable std::mutex bubbleMutex;
    std::optional<Channel> bubbleChannel;
    // A marker as stored: its channel is an index into the run's few channels.
    struct StoredMarker {
        U64 sample;
        U64 framesBefore;
        MarkerType type;
        U32 channel;
    };
    static_assert(sizeof(StoredMarker) == 24);

    // The plug-in places markers on one channel or a few: the last one's
    // number is the usual answer, the others are looked up in the short list.
    U32 ChannelNumber(const Channel& channel) {
        if (channelCount > 0 && channel.deviceId == lastChannelSeen.deviceId &&
            channel.channelIndex == lastChannelSeen.channelIndex &&
            channel.dataType == lastChannelSeen.dataType) {
            return lastChannel;
        }
        return LookUpChannel(channel);
    }
    U32 LookUpChannel(const Channel& channel);
    // The first slot of the block a new frame or marker at index opens.
    Frame* NewFrameBlock(U64 index);
    StoredMarker* NewMarkerBlock(U64 index);
    // Worker side, at the commit that reached wakeAt: wakes the waiting host.
    void WakeReader();
    static constexpr U64 NoWake = ~U64{0};
    // Worker side: waits while more than MostHeld committed frames are unfreed.
    void WaitForRoom(RunState& run);
    U64 Held() const {
        return framesCommitted.load(std::memory_order_relaxed) -
               framesFreed.load(std::memory_order_relaxed);
    }

    // 8Ki items a block: 2^34 items a list.
    SegmentedArray<Frame, 13> frames;
    SegmentedArray<StoredMarker, 13> markers;
    SegmentedArray<Channel, 4> channels;  // each channel markers were placed on, once
    // The worker's own state, written at every frame and marker, on a cache
    // line apart from the counts the host reads: a host polling for results
    // would otherwise take the line from the worker at each of them. Only the
    // one writer touches it (the host adds only while the worker is parked
    // or gone, after taking the run's mutex the worker parked under).
    alignas(64) U64 framesAdded = 0;
    U64 markersAdded = 0;
    Frame* frameBlock = nullptr;          // the block holding framesAdded - 1
    StoredMarker* markerBlock = nullptr;  // the block holding markersAdded - 1
    U64 channelCount = 0;
    U32 lastChannel = 0;  // the number of the last marker's channel
    Channel lastChannelSeen;
    // Written by the worker at every commit (a frame), read by the host.
    alignas(64) std::atomic<U64> framesCommitted{0};
    std::atomic<U64> markersCommitted{0};
    // Written by the host, read by the worker at a commit.
    alignas(64) std::atomic<U64> framesFreed{0};  // the first frame still stored
    std::atomic<U64> wakeAt{NoWake};  // the frame count a waiting host wants waking at
    std::atomic<RunState*> watcher{nullptr};
    std::atomic<RunState*> pacer{nullptr};  // the run being paced, once the host frees
    std::atomic<bool> pacingEnded{false};   // the host stopped freeing: no more waits
    std::atomic<U64> markersFreed{0};
};
