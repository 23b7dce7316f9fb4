// The packet state machine of one decoding run. It is fed one half-bit at a
// time, as the edge that opens it and its width in samples, and hands frames
// and markers to a DecoderOutput.
//
// States, held in the analyzer's decoderState:
//   SeekPreamble    waiting for the first one half-bit of a preamble
//   CountPreamble   counting one half-bits; a zero half-bit ends the preamble
//   PacketStartBit  that zero half-bit is held; the next half completes the start bit
//   DataBits        eight bits of a byte, most significant first, in pairs of halves
//   ByteEndBit      a zero bit means another byte follows, a one bit ends the packet
// Any fault goes back to SeekPreamble; the half-bit that caused it is consumed.
#pragma once

#include "analyzer/Frame.h"
#include "decoder/DecoderOutput.h"
#include "decoder/HalfBitClassification.h"
#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace decoder {

enum class DecoderState : U32 {
    SeekPreamble = 0,
    CountPreamble = 1,
    PacketStartBit = 2,
    DataBits = 3,
    ByteEndBit = 4,
};

class PacketDecoder {
public:
    // The profile and limits are copied; output and state are borrowed for
    // the length of the run. state is set to SeekPreamble.
    PacketDecoder(DecoderOutput& output, const BitTimingFilterType& activeProfile,
                  const FixedTimingLimits& fixed, U32& state);

    // Runs for every edge; what happens a few times a packet (frames, markers,
    // faults) is out of line. Left to itself the compiler calls this from the
    // edge loop: inlined, bench/DecoderBench gives 183 instead of 149 M edges/s
    // (median of 7 runs each).
    [[gnu::always_inline]] void OnHalfBit(U64 openingEdge, U64 width) {
        const DCCBitState half = Classify(openingEdge, width);
        if (half == HalfBitInvalid) {
            OnInvalidHalfBit(openingEdge);
            return;
        }
        const U64 closingEdge = openingEdge + width;
        switch (static_cast<DecoderState>(state)) {
            case DecoderState::SeekPreamble:
                if (half == HalfBitOne) {
                    frameStart = openingEdge + 1;
                    halfBitCount = 1;
                    Enter(DecoderState::CountPreamble);
                }
                return;
            case DecoderState::CountPreamble:
                if (half == HalfBitOne) {
                    ++halfBitCount;
                    return;
                }
                EndPreamble(openingEdge, width);
                return;
            case DecoderState::PacketStartBit:
                // The zero half held on entry pairs only with a zero: the bit
                // completed here is the start bit.
                if (!CompleteBit(half, openingEdge, width)) return;
                output.AddMarker(openingEdge, StartBitMarker);
                checksum = 0;
                StartByte(closingEdge);
                return;
            case DecoderState::DataBits:
                if (!CompleteBit(half, openingEdge, width)) return;
                if (half == HalfBitOne) byteValue |= bitMask;
                bitMask >>= 1;
                if (bitMask == 0) {
                    byteEnd = closingEdge;
                    checksum ^= byteValue;
                    Enter(DecoderState::ByteEndBit);
                }
                return;
            case DecoderState::ByteEndBit:
                if (!CompleteBit(half, openingEdge, width)) return;
                EndByte(half == HalfBitOne, openingEdge, closingEdge);
                return;
        }
        Enter(DecoderState::SeekPreamble);  // a value that is no state
    }

private:
    void Enter(DecoderState next) { state = static_cast<U32>(next); }
    bool InPacket() const { return state >= static_cast<U32>(DecoderState::PacketStartBit); }

    // The active profile's windows, then the relaxed ones (out of line: a
    // half-bit only they take gets a marker at its middle).
    DCCBitState Classify(U64 openingEdge, U64 width) {
        const DCCBitState half = ProfileHalfBitClass(width, profile);
        return half != HalfBitInvalid ? half : ClassifyRelaxed(openingEdge, width);
    }
    DCCBitState ClassifyRelaxed(U64 openingEdge, U64 width);
    void OnInvalidHalfBit(U64 openingEdge);

    // Pairs the half-bits of a packet into bits. True when this half completes
    // a bit the timing check lets through; false while the bit is half done,
    // and when a mismatch or a rejected bit ends the packet.
    bool CompleteBit(DCCBitState half, U64 openingEdge, U64 width) {
        if (pendingHalf == HalfBitInvalid) {
            pendingHalf = half;
            firstHalfWidth = width;
            return false;
        }
        const DCCBitState first = pendingHalf;
        pendingHalf = HalfBitInvalid;
        if (half != first) {
            OnClassMismatch(openingEdge);
            return false;
        }
        const BitCheck check = CheckBit(half, firstHalfWidth, width, profile, fixed);
        return check == BitCheck::Accepted || OnBitOutOfProfile(check, openingEdge);
    }
    void OnClassMismatch(U64 openingEdge);
    // Marks a bit the check did not accept; false when it ends the packet.
    bool OnBitOutOfProfile(BitCheck check, U64 middleEdge);

    // A zero half-bit after the ones: the preamble ends, or was too short.
    void EndPreamble(U64 openingEdge, U64 width);
    // The bit after a byte: a zero starts another byte, a one ends the packet.
    void EndByte(bool one, U64 middleEdge, U64 closingEdge);
    void StartByte(U64 closingEdge);
    void EmitPreamble(U64 endSample);
    void EmitByte(FrameKind::Kind kind);

    DecoderOutput& output;
    const BitTimingFilterType profile;
    const FixedTimingLimits fixed;
    U32& state;

    // pendingHalf is read in the packet states only, and entering them sets
    // it, so the preamble states leave it as it is.
    DCCBitState pendingHalf = HalfBitInvalid;
    U64 firstHalfWidth = 0;
    U32 halfBitCount = 0;
    U32 bitMask = 0;
    U8 byteValue = 0;
    U8 checksum = 0;
    U64 frameStart = 0;
    U64 byteEnd = 0;
};

}  // namespace decoder
