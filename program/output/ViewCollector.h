// Gathers what a view page shows while the plug-in runs: each frame, each
// marker, and the packets they make. Frames of the same kind, flags and value
// share one frame type, whose strings in every number base are asked of the
// plug-in once the run is over, from one frame of that type: the run must
// keep its results (the pump is called while the session's results are held,
// when no text can be asked for).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "output/Output.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"
#include "view/ViewModel.h"

namespace app {

// The samples a page shows: [first, end).
struct SampleWindow {
    U64 first = 0;
    U64 end = 0;
};

// The capture's edges inside a window, read in place.
class CaptureEdges : public view::EdgeList {
public:
    CaptureEdges(const hostside::Capture& capture, U64 first, U64 count)
        : capture(capture), first(first), count(count) {}
    std::size_t Count() const override { return static_cast<std::size_t>(count); }
    std::uint64_t At(std::size_t index) const override { return capture.Edge(first + index); }

private:
    const hostside::Capture& capture;
    U64 first;  // index of the window's first edge
    U64 count;
};

class ViewCollector : public Output {
public:
    explicit ViewCollector(hostside::AnalyzerSession& session) : session(session) {}

    FrameTexts TextsNeeded() const override { return {false, false}; }
    // What lies wholly outside samples [first, end) is not kept: a window
    // cut out of a long capture costs memory for the window alone. The frame
    // types are still learnt from every frame, so the page is the same.
    void KeepOnly(SampleWindow window) { kept = window; }
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void BeginAnswers() override { answersRead = true; }
    void WriteAnswer(const AnswerEvent& event) override;
    void WriteSummary(const Summary&) override {}

    // The model of the window, with the capture's edges in it; what lies
    // partly inside is kept whole. Call once the run has stopped; the model
    // reads the capture's edges while this collector and the capture last.
    view::ViewModel Finish(const hostside::Capture& capture, SampleWindow window);
    // Adds the two rails' edges inside the window to a model Finish made;
    // they are read in place, as the track's are.
    void AddRails(const hostside::Capture& p, const hostside::Capture& n, SampleWindow window,
                  view::ViewModel& model);

private:
    std::uint32_t TypeOf(const FrameView& frame);
    bool Reaches(U64 start, U64 end) const { return end > kept.first && start < kept.end; }
    void AskTexts();

    hostside::AnalyzerSession& session;
    std::map<std::tuple<U64, U8, U64>, std::uint32_t> typeIds;  // kind, flags, value
    std::vector<view::FrameType> types;
    std::vector<U64> typeExample;  // a frame of each type, for its texts
    std::vector<view::ViewFrame> frames;
    std::vector<view::ViewMarker> markers;
    std::vector<view::ViewPacket> packets;
    bool answersRead = false;
    std::vector<view::ViewAnswer> answers;
    std::optional<CaptureEdges> windowEdges;
    SampleWindow kept{0, ~U64{0}};
    std::optional<CaptureEdges> railPEdges, railNEdges;
};

}  // namespace app
