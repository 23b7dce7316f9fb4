// Cursor over the edges of one capture channel. The analyzer library owns it;
// a plug-in obtains it from Analyzer::GetAnalyzerChannelData.
//
// The cursor starts at the capture's first sample (sample 0). Advancing moves
// it to the next edge; when the capture holds no further edge yet, the call
// waits for the capture to grow. When the capture is complete and every edge
// has been consumed, the call waits until the host stops the run, which
// unwinds the worker thread. There is no end test: the host ends the run.
#pragma once

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"

class CaptureCursor;

class ANALYZER_API AnalyzerChannelData {
public:
    explicit AnalyzerChannelData(CaptureCursor* cursor);
    AnalyzerChannelData(const AnalyzerChannelData&) = delete;
    AnalyzerChannelData& operator=(const AnalyzerChannelData&) = delete;
    ~AnalyzerChannelData();

    U64 GetSampleNumber() const;
    void AdvanceToNextEdge();

private:
    CaptureCursor* cursor;
};
