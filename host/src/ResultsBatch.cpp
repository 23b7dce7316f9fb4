/*
 * A batch is a fixed view of a run's results: the counts are read once, in the constructor, and
 * commits made later stay outside it. Frames and markers come straight from the store, while texts
 * are asked of the plug-in at each call.
 */
#include "hostside/ResultsBatch.h"

#include "FrameTextRequests.h"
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
    // Past the count the answer is a default Frame; a frame below it that was already released
    // makes the store throw HostError.
    return store == nullptr || index >= frameCount ? Frame() : store->CountedFrameAt(index);
}

Marker ResultsBatch::MarkerAt(U64 index) const {
    return store == nullptr || index >= markerCount ? Marker{} : store->CountedMarkerAt(index);
}

// The reference is to a member that the next call overwrites, so a caller that needs the text
// longer must copy it.
const std::string& ResultsBatch::LongestBubbleText(U64 frameIndex, DisplayBase base) {
    bubble.clear();
    if (results != nullptr) {
        ::LongestBubbleText(*results, store->strings, frameIndex, bubbleChannel, base, bubble);
    }
    return bubble;
}

const std::string& ResultsBatch::TableText(U64 frameIndex, DisplayBase base) {
    table.clear();
    if (results != nullptr) ::LastTableText(*results, store->strings, frameIndex, base, table);
    return table;
}

}  // namespace hostside
