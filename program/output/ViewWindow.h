// What a view page gathers of its window while the pass reads the capture,
// on the reader's thread: the track's edges and each rail's (view/EdgeSummary),
// the glitches (view/GlitchSummary) and, for a window cut out of the capture,
// the half-bit histograms of the window alone. Nothing of the capture is kept
// for the page beyond what these hold, so the page's run costs memory for
// what the page can show, however long the capture. Read once the pass is
// over and the reader's thread has ended.
#pragma once

#include <memory>
#include <optional>

#include "output/Output.h"
#include "timing/TimingAnalyzer.h"
#include "view/EdgeSummary.h"
#include "view/GlitchSummary.h"

namespace app {

// The samples a page shows: [first, end).
struct SampleWindow {
    U64 first = 0;
    U64 end = 0;
};

class ViewWindow {
public:
    // Before the pass: the window asked for (its end the largest number when
    // none was given), where it is expected to end (0: not known), and
    // whether the window was asked for (then its own histograms are measured).
    void Open(SampleWindow asked, U64 layoutEnd, U32 rateHz, bool cut);

    EdgeWatch* Track() { return &track; }
    EdgeWatch* RailP() { return &railP; }
    EdgeWatch* RailN() { return &railN; }
    timing::GlitchLog* Glitches() { return &glitches; }

    // Null before Open.
    const view::EdgeSummary* TrackEdges() const {
        return track.summary ? &*track.summary : nullptr;
    }
    const view::EdgeSummary* RailEdges(bool p) const;
    const view::GlitchSummary* GlitchesIn() const {
        return glitches.summary ? &*glitches.summary : nullptr;
    }
    // The window's own histograms, ended at end; null when not measured.
    timing::TimingAnalyzer* Timing(U64 end);

private:
    struct EdgeGather : EdgeWatch {
        void Edges(const U64* edges, U64 count) override;
        std::optional<view::EdgeSummary> summary;
        // Measures the edges in [first, end) when set.
        std::unique_ptr<timing::TimingAnalyzer> timing;
        SampleWindow window;
    };
    struct GlitchGather : timing::GlitchLog {
        void Add(const timing::Glitch& glitch) override {
            if (summary) summary->Add(glitch.sample, glitch.width);
        }
        std::optional<view::GlitchSummary> summary;
    };
    EdgeGather track, railP, railN;
    GlitchGather glitches;
};

}  // namespace app
