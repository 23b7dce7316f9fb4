#include "app/TableWriter.h"

#include <cstdio>
#include <string>

#include "app/SummaryText.h"
#include "app/TextFormat.h"

namespace app {

namespace {

std::string Row(const std::string& index, const std::string& start, const std::string& kind,
                const std::string& value, const std::string& text) {
    char row[512];
    std::snprintf(row, sizeof row, "%7s  %-12s  %-8s  %-10s  %s", index.c_str(), start.c_str(),
                  kind.c_str(), value.c_str(), text.c_str());
    return row;
}

}  // namespace

TableWriter::TableWriter(std::ostream& out, U32 sampleRateHz, TableStyle style)
    : out(out), sampleRateHz(sampleRateHz), style(style) {}

void TableWriter::WriteHeaderOnce() {
    if (!headerWritten) {
        out << Row("frame", "start [s]", "kind", "value", "text") << "\n";
        headerWritten = true;
    }
}

void TableWriter::WriteFrame(const FrameView& frame) {
    if (!style.frames) {
        return;
    }
    WriteHeaderOnce();
    out << Row(std::to_string(frame.index), TimeText(frame.frame.startSample, sampleRateHz),
               KindWord(frame.frame.frameKind), frame.value, frame.text)
        << "\n";
    // A pipe reader sees each row as the decoder produces it.
    out.flush();
}

void TableWriter::WriteMarker(const hostside::Marker& marker) {
    if (!style.frames || !style.markers) {
        return;
    }
    WriteHeaderOnce();
    out << Row("", TimeText(marker.sample, sampleRateHz), "marker", std::to_string(marker.type),
               MarkerName(marker.type))
        << "\n";
}

void TableWriter::WriteSummary(const Summary& summary) {
    if (headerWritten) {
        out << "\n";
    }
    PrintSummary(summary, out);
    out.flush();
}

}  // namespace app
