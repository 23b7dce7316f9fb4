#include "run/ResultPump.h"

#include <algorithm>

namespace app {

namespace {

// Items a batch passes on at most: the batch holds the session's text lock,
// and what it has passed is freed only once it ends.
constexpr U64 BatchItems = 64 * 1024;
// Frames whose texts are built at once: enough to share among the workers
// for a few hundred microseconds each, few enough to keep in the cache.
constexpr U64 TextStretch = 4 * 1024;

}  // namespace

ResultPump::ResultPump(hostside::AnalyzerSession& session, Output& writer, DisplayBase base,
                       Written written)
    : session(session), writer(writer), base(base), written(written), texts(writer.TextsNeeded()) {
    if (written == Written::Released || written == Written::RecentKept) session.PaceResults();
    if (texts.bubble || texts.value) {
        frameTexts = std::make_unique<hostside::BatchTexts>(
            base, texts.bubble, texts.value, TextStretch, hostside::BatchTexts::WorkersFor());
    }
}

ResultPump::~ResultPump() = default;

void ResultPump::PassFrame(hostside::ResultsBatch& batch) {
    view.index = framesDone;
    view.frame = batch.FrameAt(framesDone);
    if (frameTexts) {
        if (!frameTexts->Holds(framesDone)) frameTexts->Reach(batch, framesDone);
        if (texts.bubble) view.text = frameTexts->Bubble(framesDone);
        if (texts.value) view.value = frameTexts->Table(framesDone);
    }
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
    session.ReadResults([&](hostside::ResultsBatch& batch) {
        // The texts built ahead read the batch's frames: done before it ends.
        try {
            more = PassOn(batch);
        } catch (...) {
            if (frameTexts) frameTexts->Abandon();
            throw;
        }
        if (frameTexts) frameTexts->Settle();
    });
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
