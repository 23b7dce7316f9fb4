// Hands the frames and markers of a run to a writer as the plug-in adds
// them, in the order it added them, while the run may still be going on.
// A batch at a time: the session's locks are taken once a batch, not once a
// frame, and the writer is told where each batch ends.
#pragma once

#include "output/Output.h"
#include "output/Summary.h"
#include <memory>

#include "hostside/AnalyzerSession.h"
#include "hostside/BatchTexts.h"
#include "hostside/ResultsBatch.h"

namespace app {

// What happens to results once they are written.
enum class Written {
    Kept,      // the run stays whole (an export, a view of the run read it later)
    Released,  // freed as they go: memory stays flat however long the run
    MarkersReleased,  // markers freed as they go, frames kept for an export
    // Freed as they go but for the last RecentFrames frames, whose texts may
    // still be asked for (by an output behind the packet gate, which holds a
    // packet's frames until it is read).
    RecentKept,
};

inline constexpr U64 RecentFrames = 4096;

class ResultPump {
public:
    ResultPump(hostside::AnalyzerSession& session, Output& writer, DisplayBase base,
               Written written = Written::Kept);
    ~ResultPump();

    // Passes on everything added since the last call.
    void Drain();
    // Passes on one batch of it; true when that was all there was.
    bool DrainBatch();
    // The plug-in has added results that Drain has not passed on yet.
    bool Pending() const;
    const Summary& Totals() const { return totals; }
    Summary& Totals() { return totals; }

private:
    // Passes on up to BatchItems items; true when it stopped with more to come.
    bool PassOn(hostside::ResultsBatch& batch);
    void PassFrame(hostside::ResultsBatch& batch);
    void Pass(const FrameView& view);
    void Pass(const hostside::Marker& marker);

    hostside::AnalyzerSession& session;
    Output& writer;
    DisplayBase base;
    Written written;
    FrameTexts texts;
    // The plug-in's texts of the frames ahead, a stretch at a time, built on
    // worker threads (null when the writer prints none of them).
    std::unique_ptr<hostside::BatchTexts> frameTexts;
    U64 framesDone = 0;
    U64 markersDone = 0;
    FrameView view;  // reused: its texts keep their room from frame to frame
    // The next marker to pass, read once however many frames go before it.
    hostside::Marker nextMarker;
    U64 nextMarkerIndex = ~U64{0};
    Summary totals;
};

}  // namespace app
