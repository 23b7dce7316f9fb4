#include "decoder/PacketDecoder.h"

#include "vocabulary/MarkerTypes.h"

namespace {
// Fewer preamble bits than this are not a preamble at all: nothing is emitted.
constexpr U32 ShortestPreambleBits = 6;
constexpr U32 FirstBitMask = 0x80;
}  // namespace

PacketDecoder::PacketDecoder(Analyzer& analyzer, RailsnoopResults& results,
                             const Channel& dataChannel, const DecoderLimits& limits,
                             const BitTimingFilterType& activeProfile, const U64& edgeSample,
                             U32& decoderState)
    : analyzer(analyzer),
      results(results),
      dataChannel(dataChannel),
      fixed(limits.fixed),
      profile(activeProfile),
      zeroHalf(MakeWindow(activeProfile.zeroHalfMin, activeProfile.zeroHalfMax)),
      oneHalf(MakeWindow(activeProfile.oneHalfMin, activeProfile.oneHalfMax)),
      edgeSample(edgeSample),
      decoderState(decoderState) {}

// width in [min, max] exactly when width - min, wrapping below min, is at
// most max - min. A window with max below min holds nothing: it becomes the
// width 0, which never occurs (edges strictly increase).
PacketDecoder::Window PacketDecoder::MakeWindow(U64 min, U64 max) {
    if (max < min) return Window{0, 0};
    return Window{min, max - min};
}

DCCBitState PacketDecoder::ClassifyOutOfProfile(U64 width) {
    const HalfBitClass result = ClassifyHalfBit(width, profile, fixed);
    if (result.outOfProfile) Mark(edgeSample + width / 2, OutOfProfileMarker);
    return result.state;
}

// Before a packet has started there is nothing to report; inside one, the
// packet breaks off at this half-bit.
void PacketDecoder::OnInvalidHalfBit() {
    if (decoderState >= PacketStartBit) Mark(edgeSample, ErrorMarker);
    decoderState = SeekPreamble;
}

void PacketDecoder::OnClassMismatch() {
    pendingHalf = Railsnoop::HalfBitInvalid;
    decoderState = SeekPreamble;
    Mark(edgeSample, ErrorMarker);
}

bool PacketDecoder::OnBitOutOfProfile(BitCheck check) {
    Mark(edgeSample, BitTimingMarker);
    if (check != BitCheck::Rejected) return true;
    decoderState = SeekPreamble;
    return false;
}

void PacketDecoder::EndPreamble(U64 width) {
    if (halfBitCount / 2 < ShortestPreambleBits) {
        decoderState = SeekPreamble;
        return;
    }
    EmitPreamble();
    // This zero half-bit is the first half of the packet start bit.
    pendingHalf = Railsnoop::HalfBitZero;
    firstHalfWidth = width;
    decoderState = PacketStartBit;
}

// Pairing guarantees both halves match the zero held on entry, so a
// completed bit here is a zero; anything else cannot start a packet.
void PacketDecoder::PacketStartBitOn(bool one, U64 closingEdge) {
    if (one) {
        decoderState = SeekPreamble;
        return;
    }
    Mark(edgeSample, StartBitMarker);
    checksum = 0;
    StartByte(closingEdge);
}

void PacketDecoder::ByteEndBitOn(bool one, U64 closingEdge) {
    if (!one) {
        EmitByte(FrameKind::Data);
        Mark(edgeSample, StartBitMarker);
        StartByte(closingEdge);
        return;
    }
    EmitByte(FrameKind::Checksum);
    Mark(edgeSample, PacketEndMarker);
    decoderState = SeekPreamble;
}

void PacketDecoder::EmitPreamble() {
    const U32 bits = halfBitCount / 2;
    Frame frame;
    frame.startSample = frameStart;
    frame.endSample = edgeSample;
    frame.dataValue = static_cast<U16>(bits);
    frame.frameKind = FrameKind::Preamble;
    frame.frameFlags = 0;
    if (bits < profile.minPreambleBits) {
        frame.frameFlags = FrameErrorFlag;
        Mark((frame.startSample + frame.endSample) / 2, ErrorMarker);
    }
    Emit(frame);
}

// checksum already holds this byte too: it is 0 exactly when the packet's
// bytes XOR to 0, and checksum ^ byteValue is what the byte should have been.
void PacketDecoder::EmitByte(FrameKind::Kind kind) {
    Frame frame;
    frame.startSample = frameStart;
    frame.endSample = byteEnd;
    frame.dataValue = byteValue;
    frame.frameKind = kind;
    frame.frameFlags = 0;
    if (kind == FrameKind::Checksum && checksum != 0) {
        frame.frameFlags = FrameErrorFlag;
        frame.dataValue = U64{static_cast<U8>(checksum ^ byteValue)} * 256 + byteValue;
        Mark((frame.startSample + frame.endSample) / 2, ErrorMarker);
    }
    Emit(frame);
}

void PacketDecoder::StartByte(U64 closingEdge) {
    frameStart = closingEdge + 1;
    byteValue = 0;
    bitMask = FirstBitMask;
    decoderState = DataBits;
}

void PacketDecoder::Emit(Frame& frame) {
    results.AddFrame(frame);
    results.CommitResults();
    analyzer.ReportProgress(frame.endSample);
}

void PacketDecoder::Mark(U64 sample, MarkerType type) {
    results.AddMarker(sample, type, dataChannel);
}
