// The text/CSV export: a header, then one line per frame with its time, value
// and type. Each line is flushed before progress is reported, so a cancel
// keeps every line written so far.
#include <fstream>

#include "analyzer/AnalyzerHelpers.h"
#include "results/RailsnoopResults.h"
#include "shell/Railsnoop.h"
#include "vocabulary/FrameKind.h"

namespace {

constexpr U32 TextCapacity = 128;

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
    out << "Time [s],Value,Type\n";
    out.flush();

    const U64 frameCount = GetNumFrames();
    char timeText[TextCapacity];
    char valueText[TextCapacity];
    for (U64 i = 0; i < frameCount; ++i) {
        const Frame frame = GetFrame(i);
        AnalyzerHelpers::GetTimeString(frame.startSample, triggerSample, sampleRate, timeText,
                                       TextCapacity);
        AnalyzerHelpers::GetNumberString(ExportedValue(frame), displayBase, 8, valueText,
                                         TextCapacity);
        out << timeText << ',' << valueText << ',' << TypeWord(frame.frameKind) << '\n';
        out.flush();
        if (UpdateExportProgressAndCheckForCancel(i, frameCount)) {
            break;
        }
    }
}
