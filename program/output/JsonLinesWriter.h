// --json: one JSON object a line for every frame and marker, in the order the
// plug-in added them, then one summary object.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "output/OutputBuffer.h"
#include "output/Output.h"

namespace app {

// The text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);
void AppendJsonString(std::string_view text, std::string& out);

class JsonLinesWriter : public Output {
public:
    // measuredFaults: its faults carry what was measured at them.
    JsonLinesWriter(std::ostream& out, bool measuredFaults)
        : buffer(out), measuredFaults(measuredFaults) {}

    RunNeeds Needs() const override { return {.faultNotes = measuredFaults}; }

    FrameTexts TextsNeeded() const override { return {true, false, false}; }
    WriterPlace Place() const override { return WriterPlace::OwnThread; }
    // Each object is built from its event alone.
    std::unique_ptr<Output> TurnCopy(std::ostream& into) const override {
        return std::make_unique<JsonLinesWriter>(into, measuredFaults);
    }
    void WriteText(std::string_view text) override {
        buffer.Append(text);
        buffer.Flush();
    }
    // The first line: what the capture is, so that a consumer can turn
    // samples into times as they come.
    void WriteStart(const CaptureHeader& header) override;
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    void WriteOperation(const OperationEvent& operation) override;
    void EndBatch() override { buffer.Flush(); }
    void WriteSummary(const Summary& summary) override;

private:
    OutputBuffer buffer;
    bool measuredFaults;
};

}  // namespace app
