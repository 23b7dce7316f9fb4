#include "output/TableWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "analyzer/AnalyzerHelpers.h"
#include "output/AnswerText.h"
#include "output/SummaryText.h"
#include "packets/CutText.h"
#include "vocabulary/FrameKind.h"

namespace app {

namespace {

// A row is cut where a 512-byte line buffer would cut it.
constexpr std::size_t RowLimit = 511;
// Rows held back at most while waiting for a packet's end.
constexpr std::size_t WaitingLimit = 4096;

}  // namespace

TableWriter::TableWriter(std::ostream& out, U32 sampleRateHz, TableStyle style)
    : buffer(out), sampleRateHz(sampleRateHz), style(style) {}

namespace {

// A row built in a line buffer on the stack, cut where the buffer ends.
class RowText {
public:
    void Add(std::string_view piece) {
        const std::size_t room = RowLimit - length;
        const std::size_t taken = std::min(piece.size(), room);
        std::memcpy(line + length, piece.data(), taken);
        length += taken;
    }
    // piece in a column of width characters, to the left or to the right.
    void AddPadded(std::string_view piece, std::size_t width, bool left) {
        const std::size_t pad = piece.size() < width ? width - piece.size() : 0;
        if (!left) Pad(pad);
        Add(piece);
        if (left) Pad(pad);
    }
    std::string_view View() const { return {line, length}; }

private:
    void Pad(std::size_t count) {
        const std::size_t taken = std::min(count, RowLimit - length);
        std::memset(line + length, ' ', taken);
        length += taken;
    }

    char line[RowLimit];
    std::size_t length = 0;
};

}  // namespace

// Columns: index right-aligned in 7, start in 12, kind in 8, value in 10, then
// the text, two spaces apart.
void TableWriter::Row(std::string_view index, std::string_view start, std::string_view kind,
                      std::string_view value, std::string_view text) {
    RowText row;
    row.AddPadded(index, 7, false);
    row.Add("  ");
    row.AddPadded(start, 12, true);
    row.Add("  ");
    row.AddPadded(kind, 8, true);
    row.Add("  ");
    row.AddPadded(value, 10, true);
    row.Add("  ");
    row.Add(text);
    buffer.Append(row.View());
    buffer.Append('\n');
    buffer.WriteIfFull();
}

std::string_view TableWriter::Time(U64 sample) {
    AnalyzerHelpers::GetTimeString(sample, 0, sampleRateHz, timeText, sizeof timeText);
    return timeText;
}

// A packet's meaning stands on its last row: on a checksum row in place of
// the bubble text, which the kind and value columns already say; after it on
// the last byte of a packet that broke off.
std::string_view TableWriter::TextOf(const FrameView& frame) {
    if (frame.note.empty()) return frame.text;
    if (frame.frame.frameKind == FrameKind::Checksum) {
        return packets::CutText(frame.note, packets::TableTextBytes, noted);
    }
    noted.assign(frame.text).append("  ").append(
        packets::CutText(frame.note, packets::TableTextBytes, cut));
    return noted;
}

void TableWriter::WriteHeaderOnce() {
    if (!headerWritten) {
        Row("frame", "start [s]", "kind", "value", "text");
        headerWritten = true;
    }
}

void TableWriter::WriteFrameRow(const FrameView& frame) {
    WriteHeaderOnce();
    char index[24];
    const auto digits = std::to_chars(index, index + sizeof index, frame.index);
    std::string_view value = frame.value;
    char count[24];
    if (frame.frame.frameKind == FrameKind::Preamble) {
        const auto end = std::to_chars(count, count + sizeof count, frame.frame.dataValue);
        value = std::string_view(count, end.ptr - count);
    }
    Row(std::string_view(index, digits.ptr - index), Time(frame.frame.startSample),
        KindWord(frame.frame.frameKind), value, TextOf(frame));
}

void TableWriter::WriteMarkerRow(const hostside::Marker& marker, std::string_view note) {
    WriteHeaderOnce();
    char type[24];
    const auto digits = std::to_chars(type, type + sizeof type, marker.type);
    std::string text = MarkerName(marker.type);
    if (!note.empty()) text.append(": ").append(note);
    Row("", Time(marker.sample), "marker", std::string_view(type, digits.ptr - type), text);
}

void TableWriter::Release(U64 before) {
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const TimedRow& a, const TimedRow& b) { return a.sample < b.sample; });
    std::size_t written = 0;
    for (; written < waiting.size() && waiting[written].sample < before; ++written) {
        const TimedRow& row = waiting[written];
        if (row.isFrame) {
            WriteFrameRow(row.frame);
        } else {
            WriteMarkerRow(row.marker, row.note);
        }
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(written));
}

void TableWriter::WriteFrame(const FrameView& frame) {
    if (!style.frames) {
        return;
    }
    if (!style.markers) {
        WriteFrameRow(frame);  // frames alone come in time order
        return;
    }
    // A preamble begins the next packet: what began before it is whole. A
    // stream without preambles is written a few thousand rows at a time.
    if (frame.frame.frameKind == FrameKind::Preamble) {
        Release(frame.frame.startSample);
    } else if (waiting.size() >= WaitingLimit) {
        Release(~U64{0});
    }
    waiting.push_back({frame.frame.startSample, true, frame, {}, {}});
}

void TableWriter::WriteMarker(const hostside::Marker& marker) {
    WriteMarkerNote(marker, {});
}

void TableWriter::WriteMarkerNote(const hostside::Marker& marker, std::string_view note) {
    if (!style.frames || !style.markers) {
        return;
    }
    if (waiting.size() >= WaitingLimit) {
        Release(~U64{0});
    }
    waiting.push_back({marker.sample, false, {}, marker, std::string(note)});
}

void TableWriter::WriteAnswerRow(U64 sample, const std::string& kind, const std::string& text) {
    if (!style.frames || text.empty()) return;
    Release(sample);
    WriteHeaderOnce();
    Row("", Time(sample), kind, "", text);
}

// The answers' texts are built only for a table that shows rows (not --quiet).
void TableWriter::WriteAnswer(const AnswerEvent& answer) {
    if (!style.frames) return;
    WriteAnswerRow(answer.answer.endBit, "railcom", AnswerText(answer));
}

void TableWriter::WriteAck(const AckEvent& ack) {
    if (!style.frames) return;
    WriteAnswerRow(ack.verdict.pulse.start, "ack", AckText(ack));
}

void TableWriter::WriteOperation(const OperationEvent& operation) {
    if (!style.frames) return;
    WriteAnswerRow(operation.operation.lastEnd, "service", OperationText(operation));
}

void TableWriter::WriteSummary(const Summary& summary) {
    Release(~U64{0});
    if (headerWritten) {
        buffer.Append('\n');
    }
    buffer.Flush();
    PrintSummary(summary, buffer.Stream());
    buffer.Stream().flush();
}

}  // namespace app
