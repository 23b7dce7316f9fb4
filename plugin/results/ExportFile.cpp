// The text/CSV export: a header, then one line per frame with its time, value
// and type. Lines are gathered and written a large piece at a time (a write
// and a flush a line cost more than the rest of the export); a cancel writes
// what was gathered, so it keeps every line up to the frame it came at.
#include <cstring>
#include <fstream>
#include <string>

#include "analyzer/AnalyzerHelpers.h"
#include "results/RailsnoopResults.h"
#include "shell/Railsnoop.h"
#include "vocabulary/FrameKind.h"

namespace {

constexpr U32 TextCapacity = 128;
// Gathered text written once it passes this size.
constexpr std::size_t PieceBytes = 64 * 1024;

const char* TypeWord(U64 frameKind) {
    return FrameKind::Word(frameKind, "Analyzer error");
}

// A preamble's value is its bit count, which runs past 255 on long preambles;
// the formatter widens past the 8 bits asked for, so the full count shows.
U64 ExportedValue(const Frame& frame) {
    if (frame.frameKind == FrameKind::Preamble) {
        return frame.dataValue & 0xFFFF;
    }
    return frame.dataValue & 0xFF;
}

}  // namespace

// A file that cannot be opened is not reported to the host: the stream
// ignores the writes, and progress still runs so the host's dialog ends.
void RailsnoopResults::WriteExportFile(const char* file, DisplayBase displayBase, U32) {
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    const U64 triggerSample = analyzer->GetTriggerSample();
    const U32 sampleRate = analyzer->GetSampleRate();
    std::string lines = "Time [s],Value,Type\n";
    lines.reserve(PieceBytes + 2 * TextCapacity + 32);
    const auto writeLines = [&] {
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        out.flush();
        lines.clear();
    };

    const U64 frameCount = GetNumFrames();
    char timeText[TextCapacity];
    char valueText[TextCapacity];
    for (U64 i = 0; i < frameCount; ++i) {
        const Frame frame = GetFrame(i);
        AnalyzerHelpers::GetTimeString(frame.startSample, triggerSample, sampleRate, timeText,
                                       TextCapacity);
        AnalyzerHelpers::GetNumberString(ExportedValue(frame), displayBase, 8, valueText,
                                         TextCapacity);
        lines.append(timeText, std::strlen(timeText)).push_back(',');
        lines.append(valueText, std::strlen(valueText)).push_back(',');
        lines.append(TypeWord(frame.frameKind)).push_back('\n');
        if (lines.size() >= PieceBytes) writeLines();
        if (UpdateExportProgressAndCheckForCancel(i, frameCount)) {
            break;
        }
    }
    writeLines();
}
