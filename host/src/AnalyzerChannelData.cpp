#include "analyzer/AnalyzerChannelData.h"

#include "CaptureCursor.h"

AnalyzerChannelData::AnalyzerChannelData(std::unique_ptr<CaptureCursor> owned)
    : cursor(std::move(owned)) {}

AnalyzerChannelData::~AnalyzerChannelData() = default;

// NextStretch throws once the run is stopped, before it hands anything out.
void AnalyzerChannelData::AdvanceSlowly() {
    const CaptureCursor::Stretch stretch = cursor->NextStretch();
    next = stretch.begin;
    end = stretch.end;
    currentSample = *next++;
}
