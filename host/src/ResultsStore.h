// Inside of AnalyzerResults: frames and markers the worker appends while other
// threads read them, the result-string list, and the export progress hook.
//
// Only the worker appends. Each list has an "added" count (the worker's own)
// and a "committed" count that CommitResults publishes with release ordering;
// readers load it with acquire and never look past it. No element ever moves.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "SegmentedArray.h"
#include "analyzer/Channel.h"
#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"

class ResultsStore {
public:
    // 8Ki items a block, 16Ki blocks: 2^27 items a list.
    using Frames = SegmentedArray<Frame, 13, 16384>;
    using Markers = SegmentedArray<hostside::Marker, 13, 16384>;

    U64 AddFrame(const Frame& frame);
    void AddMarker(U64 sample, MarkerType type, const Channel& channel);
    void Commit();
    // Publishes everything added; only while the worker cannot add (parked or gone).
    void PublishAll() { Commit(); }

    U64 FrameCount() const { return framesCommitted.load(std::memory_order_acquire); }
    Frame FrameAt(U64 index) const;
    U64 MarkerCount() const { return markersCommitted.load(std::memory_order_acquire); }
    hostside::Marker MarkerAt(U64 index) const;

    std::vector<std::string> strings;
    std::function<bool(U64, U64)> exportProgress;
    bool hasBubbleChannel = false;
    Channel bubbleChannel;

private:
    Frames frames;
    Markers markers;
    std::atomic<U64> framesAdded{0};  // written by the worker only
    std::atomic<U64> markersAdded{0};
    std::atomic<U64> framesCommitted{0};
    std::atomic<U64> markersCommitted{0};
};
