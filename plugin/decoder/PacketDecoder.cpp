#include "decoder/PacketDecoder.h"

namespace decoder {
namespace {
// Fewer preamble bits than this are not a preamble at all: nothing is emitted.
constexpr U32 ShortestPreambleBits = 6;
constexpr U32 FirstBitMask = 0x80;
}  // namespace

PacketDecoder::PacketDecoder(DecoderOutput& output, const BitTimingFilterType& activeProfile,
                             const FixedTimingLimits& fixed, U32& state)
    : output(output), profile(activeProfile), fixed(fixed), state(state) {
    Enter(DecoderState::SeekPreamble);
}

DCCBitState PacketDecoder::ClassifyRelaxed(U64 openingEdge, U64 width) {
    const DCCBitState half = RelaxedHalfBitClass(width, fixed);
    if (half != HalfBitInvalid) output.AddMarker(openingEdge + width / 2, OutOfProfileMarker);
    return half;
}

// Before a packet has started there is nothing to report; inside one, the
// packet breaks off at this half-bit.
void PacketDecoder::OnInvalidHalfBit(U64 openingEdge) {
    if (InPacket()) output.AddMarker(openingEdge, ErrorMarker);
    Enter(DecoderState::SeekPreamble);
}

void PacketDecoder::OnClassMismatch(U64 openingEdge) {
    Enter(DecoderState::SeekPreamble);
    output.AddMarker(openingEdge, ErrorMarker);
}

bool PacketDecoder::OnBitOutOfProfile(BitCheck check, U64 middleEdge) {
    output.AddMarker(middleEdge, BitTimingMarker);
    if (check != BitCheck::Rejected) return true;
    Enter(DecoderState::SeekPreamble);
    return false;
}

void PacketDecoder::EndPreamble(U64 openingEdge, U64 width) {
    if (halfBitCount / 2 < ShortestPreambleBits) {
        Enter(DecoderState::SeekPreamble);
        return;
    }
    EmitPreamble(openingEdge);
    // This zero half-bit is the first half of the packet start bit.
    pendingHalf = HalfBitZero;
    firstHalfWidth = width;
    Enter(DecoderState::PacketStartBit);
}

void PacketDecoder::EndByte(bool one, U64 middleEdge, U64 closingEdge) {
    if (!one) {
        EmitByte(FrameKind::Data);
        output.AddMarker(middleEdge, StartBitMarker);
        StartByte(closingEdge);
        return;
    }
    EmitByte(FrameKind::Checksum);
    output.AddMarker(middleEdge, PacketEndMarker);
    Enter(DecoderState::SeekPreamble);
}

void PacketDecoder::StartByte(U64 closingEdge) {
    frameStart = closingEdge + 1;
    byteValue = 0;
    bitMask = FirstBitMask;
    Enter(DecoderState::DataBits);
}

void PacketDecoder::EmitPreamble(U64 endSample) {
    const U32 bits = halfBitCount / 2;
    Frame frame;
    frame.startSample = frameStart;
    frame.endSample = endSample;
    frame.dataValue = static_cast<U16>(bits);
    frame.frameKind = FrameKind::Preamble;
    frame.frameFlags = 0;
    if (bits < profile.minPreambleBits) {
        frame.frameFlags = FrameErrorFlag;
        output.AddMarker((frame.startSample + frame.endSample) / 2, ErrorMarker);
    }
    output.AddFrame(frame);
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
        output.AddMarker((frame.startSample + frame.endSample) / 2, ErrorMarker);
    }
    output.AddFrame(frame);
}

}  // namespace decoder
