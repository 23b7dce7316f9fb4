#include "run/ResultPump.h"

#include <algorithm>

namespace app {

namespace {

// Items a batch passes on at most: the batch holds the session's text lock,
// and what it has passed is freed only once it ends.
constexpr U64 BatchItems = 64 * 1024;

}  // namespace

ResultPump::ResultPump(hostside::AnalyzerSession& session, Output& writer, DisplayBase base,
                       Written written)
    : session(session), writer(writer), base(base), written(written), texts(writer.TextsNeeded()) {
    if (written == Written::Released || written == Written::RecentKept) session.PaceResults();
}

void ResultPump::PassFrame(hostside::ResultsBatch& batch) {
    view.index = framesDone;
    view.frame = batch.FrameAt(framesDone);
    if (texts.bubble) view.text = batch.LongestBubbleText(framesDone, base);
    if (texts.value) view.value = batch.TableText(framesDone, base);
    Pass(view);
    ++framesDone;
}

bool ResultPump::PassOn(hostside::ResultsBatch& batch) {
    // Every marker added before the frames the batch counts is counted: a
    // marker comes out before the first frame added after it. A marker that
    // follows a frame not counted yet waits for the next batch.
    const U64 markerCount = batch.MarkerCount();
    const U64 frameCount = batch.FrameCount();
    for (U64 room = BatchItems; framesDone < frameCount || markersDone < markerCount; --room) {
        if (room == 0) return true;
        if (markersDone < markerCount) {
            if (nextMarkerIndex != markersDone) {
                nextMarker = batch.MarkerAt(markersDone);
                nextMarkerIndex = markersDone;
            }
            if (nextMarker.framesBefore <= framesDone) {
                Pass(nextMarker);
                ++markersDone;
                continue;
            }
        }
        if (framesDone >= frameCount) {
            break;  // a marker that follows a frame not yet counted
        }
        PassFrame(batch);
    }
    return false;
}

bool ResultPump::DrainBatch() {
    bool more = false;
    session.ReadResults([&](hostside::ResultsBatch& batch) { more = PassOn(batch); });
    writer.EndBatch();
    if (written == Written::Released) session.ReleaseResultsBelow(framesDone, markersDone);
    if (written == Written::RecentKept) {
        session.ReleaseResultsBelow(framesDone - std::min(framesDone, RecentFrames), markersDone);
    }
    if (written == Written::MarkersReleased) session.ReleaseMarkersBelow(markersDone);
    return !more;
}

void ResultPump::Drain() {
    while (!DrainBatch()) {
    }
}

bool ResultPump::Pending() const {
    return session.FrameCount() > framesDone || session.MarkerCount() > markersDone;
}

void ResultPump::Pass(const FrameView& frameView) {
    totals.Count(frameView.frame);
    writer.WriteFrame(frameView);
}

void ResultPump::Pass(const hostside::Marker& marker) {
    totals.Count(marker);
    writer.WriteMarker(marker);
}

}  // namespace app
