#include "app/ResultPump.h"

namespace app {

ResultPump::ResultPump(hostside::AnalyzerSession& session, ResultWriter& writer, DisplayBase base)
    : session(session), writer(writer), base(base) {}

FrameView ResultPump::ViewOf(U64 index) {
    FrameView view;
    view.index = index;
    view.frame = session.FrameAt(index);
    // The host draws whichever bubble string fits; with room for all, the longest.
    for (const std::string& text : session.BubbleTexts(index, base)) {
        if (text.size() > view.text.size()) {
            view.text = text;
        }
    }
    const auto table = session.FrameTableTexts(index, base);
    if (!table.empty()) {
        view.value = table.back();
    }
    return view;
}

void ResultPump::Drain() {
    // Markers first: every marker counted here was added after at most the
    // frames counted next, so none can belong after a frame not yet seen.
    const U64 markerCount = session.MarkerCount();
    const U64 frameCount = session.FrameCount();
    while (framesDone < frameCount || markersDone < markerCount) {
        if (markersDone < markerCount) {
            const hostside::Marker marker = session.MarkerAt(markersDone);
            if (marker.framesBefore <= framesDone) {
                totals.Count(marker);
                writer.WriteMarker(marker);
                ++markersDone;
                continue;
            }
        }
        if (framesDone >= frameCount) {
            break;  // a marker that follows a frame not yet counted
        }
        const FrameView view = ViewOf(framesDone);
        totals.Count(view.frame);
        writer.WriteFrame(view);
        ++framesDone;
    }
}

}  // namespace app
