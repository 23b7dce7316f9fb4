#include "app/TableWriter.h"

#include <charconv>

#include "analyzer/AnalyzerHelpers.h"
#include "app/SummaryText.h"
#include "vocabulary/FrameKind.h"

namespace app {

namespace {

// A row is cut where a 512-byte line buffer would cut it.
constexpr std::size_t RowLimit = 511;

}  // namespace

TableWriter::TableWriter(std::ostream& out, U32 sampleRateHz, TableStyle style)
    : buffer(out), sampleRateHz(sampleRateHz), style(style) {}

// Columns: index right-aligned in 7, start in 12, kind in 8, value in 10, then
// the text, two spaces apart.
void TableWriter::Row(std::string_view index, std::string_view start, std::string_view kind,
                      std::string_view value, std::string_view text) {
    const std::size_t mark = buffer.Size();
    buffer.AppendPadded(index, 7, false);
    buffer.Append("  ");
    buffer.AppendPadded(start, 12, true);
    buffer.Append("  ");
    buffer.AppendPadded(kind, 8, true);
    buffer.Append("  ");
    buffer.AppendPadded(value, 10, true);
    buffer.Append("  ");
    buffer.Append(text);
    buffer.CutTo(mark, RowLimit);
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
    if (frame.frame.frameKind == FrameKind::Checksum) return frame.note;
    noted.assign(frame.text).append("  ").append(frame.note);
    return noted;
}

void TableWriter::WriteHeaderOnce() {
    if (!headerWritten) {
        Row("frame", "start [s]", "kind", "value", "text");
        headerWritten = true;
    }
}

void TableWriter::WriteFrame(const FrameView& frame) {
    if (!style.frames) {
        return;
    }
    WriteHeaderOnce();
    char index[24];
    const auto digits = std::to_chars(index, index + sizeof index, frame.index);
    Row(std::string_view(index, digits.ptr - index), Time(frame.frame.startSample),
        KindWord(frame.frame.frameKind), frame.value, TextOf(frame));
}

void TableWriter::WriteMarker(const hostside::Marker& marker) {
    if (!style.frames || !style.markers) {
        return;
    }
    WriteHeaderOnce();
    char type[24];
    const auto digits = std::to_chars(type, type + sizeof type, marker.type);
    Row("", Time(marker.sample), "marker", std::string_view(type, digits.ptr - type),
        MarkerName(marker.type));
}

void TableWriter::WriteSummary(const Summary& summary) {
    if (headerWritten) {
        buffer.Append('\n');
    }
    buffer.Flush();
    PrintSummary(summary, buffer.Stream());
    buffer.Stream().flush();
}

}  // namespace app
