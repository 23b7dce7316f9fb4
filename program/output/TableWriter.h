// The default output: one row per frame (and per marker with --markers),
// then the summary. --quiet keeps only the summary. Rows read in time order:
// the plug-in places some markers after a frame that begins later, so with
// markers shown a packet's rows wait for the next preamble and go out sorted
// by sample. A preamble's value is its bit count, in decimal whatever the base.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "output/OutputBuffer.h"
#include "output/Output.h"

namespace app {

struct TableStyle {
    bool frames = true;
    bool markers = false;
};

class TableWriter : public Output {
public:
    TableWriter(std::ostream& out, U32 sampleRateHz, TableStyle style);

    // A table of frames shows each fault with what was measured at it.
    RunNeeds Needs() const override { return {.faultNotes = style.frames}; }

    FrameTexts TextsNeeded() const override { return {style.frames, style.frames, style.frames}; }
    EventsTaken Takes() const override {
        return {style.frames, style.frames && style.markers, false};
    }
    // --quiet writes only the summary.
    WriterPlace Place() const override {
        return style.frames ? WriterPlace::OwnThread : WriterPlace::AnyThread;
    }
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override;
    void EndBatch() override { buffer.Flush(); }
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    void WriteOperation(const OperationEvent& operation) override;
    void WriteSummary(const Summary& summary) override;

private:
    struct TimedRow {
        U64 sample = 0;
        bool isFrame = false;
        FrameView frame;
        hostside::Marker marker;
        std::string note;  // what was measured at the marker, if anything
    };

    void WriteHeaderOnce();
    void WriteFrameRow(const FrameView& frame);
    // A row of the decoders' answers at sample, after the rows before it.
    void WriteAnswerRow(U64 sample, const std::string& kind, const std::string& text);
    void WriteMarkerRow(const hostside::Marker& marker, std::string_view note);
    // Writes the waiting rows that begin before sample, in time order.
    void Release(U64 before);
    void Row(std::string_view index, std::string_view start, std::string_view kind,
             std::string_view value, std::string_view text);
    std::string_view Time(U64 sample);
    std::string_view TextOf(const FrameView& frame);

    OutputBuffer buffer;
    U32 sampleRateHz;
    TableStyle style;
    bool headerWritten = false;
    char timeText[128];
    std::string noted;
    std::string cut;
    std::vector<TimedRow> waiting;
};

}  // namespace app
