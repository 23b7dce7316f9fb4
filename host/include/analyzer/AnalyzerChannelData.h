// Cursor over the edges of one capture channel. The analyzer library owns it;
// a plug-in obtains it from Analyzer::GetAnalyzerChannelData.
//
// The cursor starts at the capture's first sample (sample 0). Advancing moves
// it to the next edge; when the capture holds no further edge yet, the call
// waits for the capture to grow. When the capture is complete and every edge
// has been consumed, the call waits until the host stops the run, which
// unwinds the worker thread. There is no end test: the host ends the run.
//
// Advancing runs once per edge, so its common case is inline: a compare of
// two pointers into the stretch of stored edges handed out last and one load
// of the edge. Everything else (fetching the next stretch, waiting, stopping)
// is out of line. The run's stop flag is looked at with each stretch, and a
// stretch is at most a few thousand edges: a stopped run unwinds within
// microseconds, without a load of the flag at every edge.
#pragma once

#include <memory>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"

class CaptureCursor;

class ANALYZER_API AnalyzerChannelData {
public:
    explicit AnalyzerChannelData(std::unique_ptr<CaptureCursor> cursor);
    AnalyzerChannelData(const AnalyzerChannelData&) = delete;
    AnalyzerChannelData& operator=(const AnalyzerChannelData&) = delete;
    ~AnalyzerChannelData();

    U64 GetSampleNumber() const { return currentSample; }

    void AdvanceToNextEdge() {
        if (next == end) [[unlikely]] {
            AdvanceSlowly();
            return;
        }
        currentSample = *next++;
    }

private:
    // Throws the library's stop signal once the run is stopped; otherwise
    // fetches the next stretch of edges (waiting for it if needed) and moves
    // to its first edge.
    void AdvanceSlowly();

    U64 currentSample = 0;
    const U64* next = nullptr;  // the edge after currentSample, while next != end
    const U64* end = nullptr;
    std::unique_ptr<CaptureCursor> cursor;
};
