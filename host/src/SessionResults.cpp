// A session's frames and markers: read while the run adds them, and freed once passed on.
#include <mutex>
#include <shared_mutex>

#include "SessionAccess.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/ResultsBatch.h"

namespace hostside {

using namespace session;

// Reads frames and markers out of the current results, adds single frames from the host, and frees
// what the host has finished with. Reads go through WithResults, which holds resultsGuard shared,
// so they can overlap one another, while the two release methods take it exclusively and wait
// until no reader is left. AddFrame and ReadResults also take textMutex, and take it before
// resultsGuard. With no results object, counts are zero, lists are empty and the releases do
// nothing.
U64 AnalyzerSession::FrameCount() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? U64{0} : store->FrameCount();
    });
}

Frame AnalyzerSession::FrameAt(U64 index) const {
    return WithResults(*analyzer, [index](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? Frame() : store->FrameAt(index);
    });
}

std::vector<Frame> AnalyzerSession::Frames() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        std::vector<Frame> frames;
        if (store == nullptr) return frames;
        // Checked before the loop, which starts at index 0, where released storage can no longer
        // be read. The caller gets a HostError in place of a partial list.
        RequireWhole(store, "every frame");
        const U64 count = store->FrameCount();
        frames.reserve(count);
        for (U64 i = 0; i < count; ++i) frames.push_back(store->FrameAt(i));
        return frames;
    });
}

U64 AnalyzerSession::MarkerCount() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? U64{0} : store->MarkerCount();
    });
}

Marker AnalyzerSession::MarkerAt(U64 index) const {
    return WithResults(*analyzer, [index](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? Marker{} : store->MarkerAt(index);
    });
}

std::vector<Marker> AnalyzerSession::Markers() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        std::vector<Marker> markers;
        if (store == nullptr) return markers;
        // The true selects the marker check: a run that released only frames can still list its
        // markers, and one that released only markers can still list its frames.
        RequireWhole(store, "every marker", true);
        const U64 count = store->MarkerCount();
        markers.reserve(count);
        for (U64 i = 0; i < count; ++i) markers.push_back(store->MarkerAt(i));
        return markers;
    });
}

void AnalyzerSession::AddFrame(const Frame& frame) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    // The store takes one writer: the host may add only while the worker is parked or gone.
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&frame, &core](AnalyzerResults* results, ResultsStore*) {
        AnalyzerResults& target = RequireResults(results);
        // Tested after RequireResults, so a session with no results reports that first.
        if (!core.IsQuiet()) {
            throw HostError(
                "cannot add a frame while the run is still decoding: wait until it "
                "is idle (WaitUntilIdle) or stop it first");
        }
        target.AddFrame(frame);
        target.CommitResults();
    });
}

// Both locks stay held for the whole callback, so read must not call a session method that takes
// textMutex or resultsGuard: neither can be locked again by the thread that holds it.
void AnalyzerSession::ReadResults(const std::function<void(ResultsBatch&)>& read) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        // The batch is built even without results, with null pointers and a default channel, so
        // read is still called once.
        ResultsBatch batch(results, store,
                           store == nullptr ? Channel() : BubbleChannel(*analyzer, *store));
        read(batch);
    });
}

void AnalyzerSession::ReleaseResultsBelow(U64 frames, U64 markers) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    // Exclusive: no reader may be inside a block while it is freed.
    std::unique_lock<std::shared_mutex> guard(core.resultsGuard);
    if (core.results == nullptr) return;
    ResultsStore& store = ResultsAccess::Store(*core.results);
    store.ReleaseBelow(frames, markers);
    // Runs after the release and under the same exclusive lock; ReleaseMarkersBelow leaves pacing
    // alone.
    store.PaceWith(core.Run());
}

void AnalyzerSession::PaceResults() {
    AnalyzerAccess::Core(*analyzer).paceResults.store(true, std::memory_order_relaxed);
}

void AnalyzerSession::ReleaseMarkersBelow(U64 markers) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::unique_lock<std::shared_mutex> guard(core.resultsGuard);
    // No frame index lies below 0, so this frees markers only.
    if (core.results != nullptr) ResultsAccess::Store(*core.results).ReleaseBelow(0, markers);
}

}  // namespace hostside
