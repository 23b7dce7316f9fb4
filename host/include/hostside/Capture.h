// One channel's capture as the host holds it: sample rate, level at sample 0,
// length in samples, and an append-only sequence of edge sample numbers.
//
// One writer (a capture reader or the simulation) appends while one worker
// cursor reads: edges published by AppendEdges are visible to the cursor
// without a lock, and stored edges never move. An edge at sample s means the
// level at s differs from the level at s - 1, so every edge is at least 1.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"
#include "hostside/EdgeTap.h"

class CaptureCursor;

namespace hostside {

class CaptureStorage;

class ANALYZER_API Capture {
public:
    Capture(U32 sampleRateHz, BitState initialLevel);
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture();

    U32 SampleRate() const;
    BitState InitialLevel() const;

    // Writer side. Edges must be strictly increasing and at least 1; a
    // violation throws HostError and stores nothing of the call.
    void AppendEdges(const U64* edges, U64 count);
    void AppendEdge(U64 sample);
    // The capture now holds at least totalSamples samples (never shrinks).
    void ExtendTo(U64 totalSamples);
    // No more edges will come: a cursor that has consumed every edge goes idle.
    void Complete();
    // The capture is damaged from here on: completes it and keeps the reason.
    void Fail(const std::string& reason);

    // For a capture that one run reads once (a long file decoded start to
    // end): that run's cursor frees the stored edges it has moved past, so
    // memory holds only the edges not read yet. Call before the run starts.
    // Edge() of a freed edge, and any second run over the capture, throw
    // HostError; counts, length and levels stay available.
    void ReleaseEdgesOnceRead();

    // For a writer faster than the run that reads the capture: in release
    // mode, waits while more than heldAtMost edges are stored and not yet
    // freed, so that memory stays flat however long the input. Returns true
    // at once when edges are kept or the capture is complete; false when the
    // run freed nothing for patience (stalled or gone): stop waiting for it.
    bool WaitForRoom(U64 heldAtMost, std::chrono::milliseconds patience);
    // Puts a tap between the writer and the stored edges (see EdgeTap.h).
    // Call before a run starts: the edges stored so far go through the tap
    // first, in order, and are stored again as it returns them. Throws
    // HostError once a run has read the capture or a tap is set already.
    void SetEdgeTap(std::shared_ptr<EdgeTap> tap);

    // Reader side, safe from any thread.
    U64 EdgeCount() const;
    U64 Edge(U64 index) const;  // index < EdgeCount(), not yet freed
    U64 TotalSamples() const;
    bool IsComplete() const;
    bool IsDamaged() const;
    std::string DamageReason() const;
    BitState LevelAtEnd() const;

private:
    void Store(EdgeBatch batch);

    friend class ::CaptureCursor;
    std::unique_ptr<CaptureStorage> storage;
};

}  // namespace hostside
