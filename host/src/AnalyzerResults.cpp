/*
 * Plug-in calls are passed on to the ResultsStore this object owns. What AddFrame and AddMarker
 * append stays out of GetNumFrames and GetFrame until CommitResults publishes it. Result strings
 * go through ThreadStrings instead, so threads building texts from the same results can each fill
 * a list of their own.
 */
#include "analyzer/AnalyzerResults.h"

#include "ResultsStore.h"
#include "ThreadStrings.h"

thread_local ResultStringList* ThreadStrings::current = nullptr;

AnalyzerResults::AnalyzerResults() : store(std::make_unique<ResultsStore>()) {}

AnalyzerResults::~AnalyzerResults() = default;

void AnalyzerResults::AddChannelBubblesWillAppearOn(const Channel& channel) {
    store->SetBubbleChannel(channel);
}

U64 AnalyzerResults::AddFrame(const Frame& frame) {
    return store->AddFrame(frame);
}

void AnalyzerResults::AddMarker(U64 sample, MarkerType markerType, const Channel& channel) {
    store->AddMarker(sample, markerType, channel);
}

void AnalyzerResults::CommitResults() {
    store->Commit();
}

U64 AnalyzerResults::GetNumFrames() const {
    return store->FrameCount();
}

Frame AnalyzerResults::GetFrame(U64 frameIndex) const {
    return store->FrameAt(frameIndex);
}

void AnalyzerResults::ClearResultStrings() {
    ThreadStrings::Active(store->strings).Clear();
}

// One call adds one string, however many pieces it has; null pieces are skipped.
void AnalyzerResults::AddResultString(const char* str1, const char* str2, const char* str3,
                                      const char* str4, const char* str5, const char* str6) {
    ThreadStrings::Active(store->strings).Add({str1, str2, str3, str4, str5, str6});
}

bool AnalyzerResults::UpdateExportProgressAndCheckForCancel(U64 completedFrames, U64 totalFrames) {
    // Calling an empty std::function would throw, so without a hook the answer is false.
    if (!store->exportProgress) return false;
    return store->exportProgress(completedFrames, totalFrames);
}
