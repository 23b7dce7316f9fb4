/*
 * Steps through edges a stretch at a time, asking the cursor for more only when the current
 * stretch is used up, and checks for a stop before consuming an edge.
 */
#include "analyzer/AnalyzerChannelData.h"

#include "CaptureCursor.h"

AnalyzerChannelData::AnalyzerChannelData(std::unique_ptr<CaptureCursor> owned)
    : stop(&owned->StopFlag()), cursor(std::move(owned)) {}

AnalyzerChannelData::~AnalyzerChannelData() = default;

void AnalyzerChannelData::AdvanceSlowly() {
    if (next == end) {
        const CaptureCursor::Stretch stretch = cursor->NextStretch();
        next = stretch.begin;
        end = stretch.end;
    }
    cursor->ThrowIfStopped();
    currentSample = *next++;
}
