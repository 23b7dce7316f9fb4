#include "analyzer/AnalyzerChannelData.h"

#include "CaptureCursor.h"

AnalyzerChannelData::AnalyzerChannelData(CaptureCursor* owned) : cursor(owned) {}

AnalyzerChannelData::~AnalyzerChannelData() {
    delete cursor;
}

U64 AnalyzerChannelData::GetSampleNumber() const {
    return cursor->SampleNumber();
}

void AnalyzerChannelData::AdvanceToNextEdge() {
    cursor->AdvanceToNextEdge();
}
