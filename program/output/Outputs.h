// The outputs a command chose, as one: every event goes to each of them in
// the order they were added, and the pass gives what any of them needs.
#pragma once

#include <memory>
#include <vector>

#include "output/Output.h"

namespace app {

class Outputs : public Output {
public:
    void Add(std::unique_ptr<Output> output);
    bool Empty() const { return outputs.empty(); }

    RunNeeds Needs() const override;
    FrameTexts TextsNeeded() const override;
    EventsTaken Takes() const override;
    // The nearest of theirs to the run's thread; OwnThread when one asks for
    // it and the others may go anywhere.
    WriterPlace Place() const override;
    // Only of one output alone.
    std::unique_ptr<Output> TurnCopy(std::ostream& into) const override;
    void WriteText(std::string_view text) override;
    void WriteStart(const CaptureHeader& header) override;
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void BeginAnswers() override;
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    void WriteOperation(const OperationEvent& operation) override;
    void WriteTimingSoFar(const monitor::TimingSoFar& soFar) override;
    void WriteInputNote(const InputNote& note) override;
    void EndBatch() override;
    void WriteSummary(const Summary& summary) override;

private:
    std::vector<std::unique_ptr<Output>> outputs;
};

}  // namespace app
