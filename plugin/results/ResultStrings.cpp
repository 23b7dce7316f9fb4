// The texts of a frame's bubble and of its table row. Every number is
// formatted by the host into a buffer on this call's stack, so a text
// request costs no heap allocation in the plug-in.
#include "analyzer/AnalyzerHelpers.h"
#include "results/RailsnoopResults.h"
#include "vocabulary/FrameKind.h"

namespace {

constexpr U32 TextCapacity = 128;

void AddPreambleStrings(AnalyzerResults& results, const Frame& frame) {
    // The bit count is a count, not a data value: always decimal, all 16 bits.
    char bits[TextCapacity];
    AnalyzerHelpers::GetNumberString(frame.dataValue & 0xFFFF, Decimal, 16, bits, TextCapacity);
    results.AddResultString("P");
    results.AddResultString("Pre");
    results.AddResultString("Preamble");
    results.AddResultString("Preamble (", bits, ")");
    if ((frame.frameFlags & FrameErrorFlag) != 0) {
        results.AddResultString("Preamble (", bits, ") too few");
    }
}

void AddChecksumStrings(AnalyzerResults& results, const Frame& frame, DisplayBase base) {
    char received[TextCapacity];
    AnalyzerHelpers::GetNumberString(frame.dataValue & 0xFF, base, 8, received, TextCapacity);
    results.AddResultString("C");
    results.AddResultString("Chk");
    results.AddResultString("Chk ", received);
    results.AddResultString("Checksum ", received);
    if ((frame.frameFlags & FrameErrorFlag) != 0) {
        // A wrong checksum carries the byte the packet called for in bits 15..8.
        char expected[TextCapacity];
        AnalyzerHelpers::GetNumberString((frame.dataValue >> 8) & 0xFF, base, 8, expected,
                                         TextCapacity);
        results.AddResultString("Checksum ", received, " expected ", expected);
    }
}

}  // namespace

// Strings are added shortest first; the host picks the longest that fits.
void RailsnoopResults::BuildBubbleText(U64 frameIndex, Channel&, DisplayBase displayBase) {
    ClearResultStrings();
    const Frame frame = GetFrame(frameIndex);
    switch (frame.frameKind) {
        case FrameKind::Preamble:
            AddPreambleStrings(*this, frame);
            break;
        case FrameKind::Data: {
            char value[TextCapacity];
            AnalyzerHelpers::GetNumberString(frame.dataValue & 0xFF, displayBase, 8, value,
                                             TextCapacity);
            AddResultString(value);
            break;
        }
        case FrameKind::Checksum:
            AddChecksumStrings(*this, frame, displayBase);
            break;
        default:
            AddResultString("?");
            AddResultString("Analyzer error");
            break;
    }
}

// The table row is the whole stored value; the host's formatter widens past
// 8 bits, so a wrong checksum shows its expected byte too. The host decides
// whether the list is emptied first.
void RailsnoopResults::BuildFrameTableText(U64 frameIndex, DisplayBase displayBase) {
    const Frame frame = GetFrame(frameIndex);
    char value[TextCapacity];
    AnalyzerHelpers::GetNumberString(frame.dataValue, displayBase, 8, value, TextCapacity);
    AddResultString(value);
}
