#include "app/ResultPump.h"

#include "vocabulary/FrameKind.h"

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
                Pass(marker);
                ++markersDone;
                continue;
            }
        }
        if (framesDone >= frameCount) {
            break;  // a marker that follows a frame not yet counted
        }
        Pass(ViewOf(framesDone));
        ++framesDone;
    }
}

void ResultPump::Pass(const FrameView& view) {
    const Frame& frame = view.frame;
    totals.Count(frame);
    const packets::Packet* closed =
        assembler.AddFrame({frame.frameKind, frame.startSample, frame.endSample, frame.dataValue,
                            (frame.frameFlags & FrameErrorFlag) != 0});
    if (closed) {
        writer.WritePacket(*closed);  // a broken one, before the preamble of the next
    }
    writer.WriteFrame(view);
}

void ResultPump::Pass(const hostside::Marker& marker) {
    totals.Count(marker);
    writer.WriteMarker(marker);
    if (const packets::Packet* closed = assembler.AddMarker({marker.type, marker.sample})) {
        writer.WritePacket(*closed);
    }
}

void ResultPump::Finish() {
    Drain();
    if (const packets::Packet* closed = assembler.Finish()) {
        writer.WritePacket(*closed);
    }
}

}  // namespace app
