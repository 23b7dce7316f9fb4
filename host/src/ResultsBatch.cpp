#include "hostside/ResultsBatch.h"

#include "ResultsStore.h"
#include "analyzer/AnalyzerResults.h"

namespace hostside {

ResultsBatch::ResultsBatch(AnalyzerResults* runResults, ResultsStore* runStore,
                           const Channel& channel)
    : results(runResults), store(runStore), bubbleChannel(channel) {
    if (store != nullptr) {
        // Frames first (the store commits markers first): every marker added
        // before the frames counted here is counted too.
        frameCount = store->FrameCount();
        markerCount = store->MarkerCount();
    }
}

Frame ResultsBatch::FrameAt(U64 index) const {
    return store == nullptr || index >= frameCount ? Frame() : store->FrameAt(index);
}

Marker ResultsBatch::MarkerAt(U64 index) const {
    return store == nullptr || index >= markerCount ? Marker{} : store->MarkerAt(index);
}

// The plug-in empties the list itself before it adds a bubble's strings.
const std::string& ResultsBatch::LongestBubbleText(U64 frameIndex, DisplayBase base) {
    bubble.clear();
    if (results == nullptr) return bubble;
    results->BuildBubbleText(frameIndex, bubbleChannel, base);
    for (const std::string& candidate : store->strings.Strings()) {
        if (candidate.size() > bubble.size()) bubble = candidate;
    }
    return bubble;
}

const std::string& ResultsBatch::TableText(U64 frameIndex, DisplayBase base) {
    table.clear();
    if (results == nullptr) return table;
    results->ClearResultStrings();
    results->BuildFrameTableText(frameIndex, base);
    if (!store->strings.Empty()) table = store->strings.Last();
    return table;
}

}  // namespace hostside
