// Read position of one run over one capture channel, behind the inline fast
// path of AnalyzerChannelData: it hands out the stored edges a stretch at a
// time (published edges of one storage block, at most MostInStretch of them),
// waits when the capture has no further edge yet, and idles the run once a
// complete capture is consumed. The stop flag is looked at once a stretch.
//
// On a capture whose edges are released once read, the cursor that claims it
// frees each block it has moved past; any other cursor on it fails clearly.
#pragma once

#include <atomic>
#include <memory>

#include "CaptureStorage.h"
#include "RunState.h"
#include "analyzer/AnalyzerTypes.h"
#include "hostside/Capture.h"

class CaptureCursor {
public:
    struct Stretch {
        const U64* begin;
        const U64* end;  // begin < end
    };

    CaptureCursor(std::shared_ptr<hostside::Capture> capture, RunState& run);

    // How far a worker may decode past a stop: a few microseconds of edges,
    // and a stretch fetched for so many costs nothing an edge.
    static constexpr U64 MostInStretch = 4096;

    // The edges after those handed out so far; throws WorkerStopped once the
    // run is stopped, HostError when they were released by another reader.
    Stretch NextStretch();
    void ThrowIfStopped() const {
        if (run.stop.load(std::memory_order_relaxed)) Stopped();
    }

    hostside::CaptureStorage& Storage() { return storage; }

private:
    // Waits until the edge at nextIndex is published; false when the capture
    // completed without it.
    bool WaitForEdge();
    // Waits until the capture grows past nextIndex, completes, or the run stops.
    void WaitForGrowth();
    // Release mode: the first cursor to ask claims the capture and frees what
    // it has read; any other throws HostError.
    void ClaimOrRelease();
    // Frees the blocks below the one holding nextIndex (release mode only).
    void ReleaseConsumedBlocks();
    [[noreturn]] static void Stopped();

    std::shared_ptr<hostside::Capture> capture;  // keeps the storage alive for the run
    hostside::CaptureStorage& storage;
    RunState& run;
    U64 nextIndex = 0;      // the first edge not handed out yet
    bool claimed = false;   // asked for the release claim already
    bool releases = false;  // holds the claim: frees what it has read
};
