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
    U64 AddFrame(const Frame& frame);
    void AddMarker(U64 sample, MarkerType type, const Channel& channel);
    void Commit();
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

    U32 ChannelNumber(const Channel& channel);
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
    // The worker's own counts, written at every frame and marker, on a cache
    // line apart from the counts the host reads: a host polling for results
    // would otherwise take the line from the worker at each of them.
    alignas(64) std::atomic<U64> framesAdded{0};  // written by the worker only
    std::atomic<U64> markersAdded{0};
    U64 channelCount = 0;  // worker only
    U32 lastChannel = 0;   // worker only: the channel of the last marker
    // Written by the worker at every commit (a frame), read by the host.
    alignas(64) std::atomic<U64> framesCommitted{0};
    std::atomic<U64> markersCommitted{0};
    // Written by the host, read by the worker at a commit.
    alignas(64) std::atomic<U64> framesFreed{0};  // the first frame still stored
    std::atomic<RunState*> pacer{nullptr};  // the run being paced, once the host frees
    std::atomic<bool> pacingEnded{false};   // the host stopped freeing: no more waits
    std::atomic<U64> markersFreed{0};
};
