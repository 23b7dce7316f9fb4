// Gathers what a view page shows while the plug-in runs: each frame, each
// marker, and the packets they make. Frames of the same kind, flags and value
// share one frame type, whose strings in every number base are asked of the
// plug-in from one frame of that type at the end of the batch that brought it
// (the pump is called while the session's results are held, when no text can
// be asked for; the run keeps its recent frames for this, RunNeeds).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "output/Output.h"
#include "hostside/AnalyzerSession.h"
#include "output/ViewWindow.h"
#include "view/ViewModel.h"

namespace app {

class ViewCollector : public Output {
public:
    explicit ViewCollector(hostside::AnalyzerSession& session) : session(session) {}

    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    // What lies wholly outside samples [first, end) is not kept: a window
    // cut out of a long capture costs memory for the window alone. The frame
    // types are still learnt from every frame, so the page is the same.
    void KeepOnly(SampleWindow window) { kept = window; }
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void BeginAnswers() override { answersRead = true; }
    void WriteAnswer(const AnswerEvent& event) override;
    void EndBatch() override { AskTexts(); }
    void WriteSummary(const Summary&) override {}

    // The model of the window, without its edges; what lies partly inside is
    // kept whole. Call once, once the run has stopped: it hands over what it
    // gathered.
    view::ViewModel Finish(SampleWindow window);

private:
    std::uint32_t TypeOf(const FrameView& frame);
    // The index of a packet's text in packetTexts, added when new.
    std::uint32_t TextId(std::string_view text);
    bool Reaches(U64 start, U64 end) const { return end > kept.first && start < kept.end; }
    void AskTexts();

    hostside::AnalyzerSession& session;
    std::map<std::tuple<U64, U8, U64>, std::uint32_t> typeIds;  // kind, flags, value
    std::vector<view::FrameType> types;
    std::vector<U64> typeExample;  // a frame of each type, for its texts
    std::size_t typesAsked = 0;    // the types whose texts are known
    std::vector<view::ViewFrame> frames;
    std::vector<view::ViewMarker> markers;
    std::vector<view::ViewPacket> packets;
    std::vector<std::string> packetTexts;
    std::unordered_map<std::string, std::uint32_t> packetTextIds;
    bool answersRead = false;
    std::vector<view::ViewAnswer> answers;
    SampleWindow kept{0, ~U64{0}};
};

}  // namespace app
