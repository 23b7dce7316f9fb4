#include "analyzer/AnalyzerChannelData.h"

#include "CaptureCursor.h"

AnalyzerChannelData::AnalyzerChannelData(CaptureCursor* owned)
    : stop(&owned->StopFlag()), cursor(owned) {}

AnalyzerChannelData::~AnalyzerChannelData() {
    delete cursor;
}

void AnalyzerChannelData::AdvanceSlowly() {
    if (next == end) {
        const CaptureCursor::Stretch stretch = cursor->NextStretch();
        next = stretch.begin;
        end = stretch.end;
    }
    cursor->ThrowIfStopped();
    currentSample = *next++;
}
