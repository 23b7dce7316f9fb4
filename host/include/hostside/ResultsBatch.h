// The results of a run as one reader sees them for a while: the counts fixed
// when the batch began, the frames and markers below them and the texts of
// those frames, read without taking a lock for each (the session holds its
// locks for the whole batch). Lives only inside AnalyzerSession::ReadResults.
#pragma once

#include <string>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/Channel.h"
#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"

class AnalyzerResults;
class ResultsStore;

namespace hostside {

class ANALYZER_API ResultsBatch {
public:
    ResultsBatch(const ResultsBatch&) = delete;
    ResultsBatch& operator=(const ResultsBatch&) = delete;

    U64 FrameCount() const { return frameCount; }
    U64 MarkerCount() const { return markerCount; }
    // index below the count; throws HostError for one released already.
    Frame FrameAt(U64 index) const;
    Marker MarkerAt(U64 index) const;
    // The longest of the frame's bubble strings, which the host draws when
    // there is room for all of them (empty when the plug-in gives none).
    const std::string& LongestBubbleText(U64 frameIndex, DisplayBase base);
    // The last string of the frame's table text (empty when there is none).
    const std::string& TableText(U64 frameIndex, DisplayBase base);

private:
    friend class AnalyzerSession;
    friend class BatchTexts;  // builds texts of the batch's frames on its workers
    ResultsBatch(AnalyzerResults* results, ResultsStore* store, const Channel& bubbleChannel);

    AnalyzerResults* results;
    ResultsStore* store;
    Channel bubbleChannel;
    U64 frameCount = 0;
    U64 markerCount = 0;
    std::string bubble;
    std::string table;
};

}  // namespace hostside
