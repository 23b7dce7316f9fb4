// The packet state machine of one decoding run. It is fed one half-bit at a
// time (its opening edge, which the analyzer's edgeSample holds too, and its
// closing edge) and hands frames and markers to the run's results.
//
// States, kept in the analyzer's decoderState:
//   SeekPreamble    waiting for the first one half-bit of a preamble
//   CountPreamble   counting one half-bits; a zero half-bit ends the preamble
//   PacketStartBit  that zero half-bit is held; the next half completes the start bit
//   DataBits        eight bits of a byte, most significant first, in pairs of halves
//   ByteEndBit      a zero bit means another byte follows, a one bit ends the packet
// Any fault goes back to SeekPreamble; the half-bit that caused it is consumed.
#pragma once

#include "analyzer/Analyzer.h"
#include "analyzer/Channel.h"
#include "analyzer/Frame.h"
#include "decoder/HalfBitClassification.h"
#include "results/RailsnoopResults.h"
#include "vocabulary/FrameKind.h"

enum DecoderState : U32 {
    SeekPreamble = 0,
    CountPreamble = 1,
    PacketStartBit = 2,
    DataBits = 3,
    ByteEndBit = 4,
};

class PacketDecoder {
public:
    // Everything is borrowed from the analyzer for the length of one run,
    // except the data channel, copied once: the host may apply new settings
    // on another thread while the run goes on, and a marker must never see a
    // channel half written.
    PacketDecoder(Analyzer& analyzer, RailsnoopResults& results, const Channel& dataChannel,
                  const DecoderLimits& limits, const BitTimingFilterType& activeProfile,
                  const U64& edgeSample, U32& decoderState);

    // Runs for every edge: inline, and only the steps most half-bits take
    // (a window test, a count, a bit into the byte) stay on this path; what
    // happens a few times a packet (frames, markers, faults) is out of line.
    // openingEdge is the analyzer's edgeSample, passed along so that this
    // path need not read it back from memory.
    void OnHalfBit(U64 openingEdge, U64 closingEdge) {
        const U64 width = closingEdge - openingEdge;
        const DCCBitState halfClass = Classify(width);
        if (halfClass == Railsnoop::HalfBitInvalid) [[unlikely]] {
            OnInvalidHalfBit();
            return;
        }
        switch (decoderState) {
            case SeekPreamble:
                pendingHalf = Railsnoop::HalfBitInvalid;
                SeekPreambleOn(halfClass, openingEdge);
                return;
            case CountPreamble:
                pendingHalf = Railsnoop::HalfBitInvalid;
                CountPreambleOn(halfClass, width);
                return;
            case PacketStartBit:
            case DataBits:
            case ByteEndBit:
                PairHalves(halfClass, width, closingEdge);
                return;
            default:
                decoderState = SeekPreamble;
                return;
        }
    }

private:
    // Both ends included; as one unsigned compare (see MakeWindow).
    struct Window {
        U64 min;
        U64 span;
        bool Holds(U64 width) const { return width - min <= span; }
    };
    static Window MakeWindow(U64 min, U64 max);

    // The active profile's windows first (zero before one); only a width
    // outside both goes on to the relaxed windows. Zero and one half-bits
    // follow each other at random inside data bytes, so the choice between
    // them is a select, not a branch the processor would mispredict.
    DCCBitState Classify(U64 width) {
        const bool zero = zeroHalf.Holds(width);
        const bool one = oneHalf.Holds(width);
        if (!(zero || one)) [[unlikely]]
            return ClassifyOutOfProfile(width);
        return zero ? Railsnoop::HalfBitZero : Railsnoop::HalfBitOne;
    }
    // The relaxed windows, with the marker at the half-bit's middle.
    DCCBitState ClassifyOutOfProfile(U64 width);
    void OnInvalidHalfBit();

    void PairHalves(DCCBitState halfClass, U64 width, U64 closingEdge) {
        if (pendingHalf == Railsnoop::HalfBitInvalid) {
            pendingHalf = halfClass;
            firstHalfWidth = width;
            return;
        }
        if (halfClass != pendingHalf) [[unlikely]] {
            OnClassMismatch();
            return;
        }
        pendingHalf = Railsnoop::HalfBitInvalid;
        if (!BitInProfile(halfClass, width)) [[unlikely]] {
            if (!OnBitOutOfProfile(CheckBit(halfClass, width))) return;
        }
        const bool one = halfClass == Railsnoop::HalfBitOne;
        if (decoderState == DataBits) [[likely]] {
            DataBitsOn(one, closingEdge);
        } else if (decoderState == PacketStartBit) {
            PacketStartBitOn(one, closingEdge);
        } else {
            ByteEndBitOn(one, closingEdge);
        }
    }
    void OnClassMismatch();
    // Marks a bit the check did not accept; false when it ends the packet.
    bool OnBitOutOfProfile(BitCheck check);

    // The accepted case of CheckBit, both checks computed and one selected.
    bool BitInProfile(DCCBitState bitClass, U64 secondHalfWidth) const {
        const U64 skew = firstHalfWidth > secondHalfWidth ? firstHalfWidth - secondHalfWidth
                                                          : secondHalfWidth - firstHalfWidth;
        const bool zeroFits = firstHalfWidth + secondHalfWidth <= profile.zeroBitMax;
        const bool oneFits = skew <= profile.oneHalfSkewMax;
        const bool zero = bitClass == Railsnoop::HalfBitZero;
        return (zero & zeroFits) | (!zero & oneFits);
    }
    BitCheck CheckBit(DCCBitState bitClass, U64 secondHalfWidth) const {
        if (bitClass == Railsnoop::HalfBitZero) {
            return CheckZeroBit(firstHalfWidth, secondHalfWidth, profile, fixed);
        }
        return CheckOneBit(firstHalfWidth, secondHalfWidth, profile, fixed);
    }

    // One action per state, named after it.
    void SeekPreambleOn(DCCBitState halfClass, U64 openingEdge) {
        if (halfClass != Railsnoop::HalfBitOne) return;
        frameStart = openingEdge + 1;
        halfBitCount = 1;
        decoderState = CountPreamble;
    }
    void CountPreambleOn(DCCBitState halfClass, U64 width) {
        if (halfClass == Railsnoop::HalfBitOne) {
            ++halfBitCount;
            return;
        }
        EndPreamble(width);
    }
    // A zero half-bit after the ones: the preamble ends, or was too short.
    void EndPreamble(U64 width);
    void PacketStartBitOn(bool one, U64 closingEdge);
    void DataBitsOn(bool one, U64 closingEdge) {
        byteValue = static_cast<U8>(byteValue | (bitMask & (0U - U32{one})));
        bitMask >>= 1;
        if (bitMask != 0) return;
        byteEnd = closingEdge;
        checksum = static_cast<U8>(checksum ^ byteValue);
        decoderState = ByteEndBit;
    }
    void ByteEndBitOn(bool one, U64 closingEdge);

    void EmitPreamble();
    void EmitByte(FrameKind::Kind kind);
    void StartByte(U64 closingEdge);
    void Emit(Frame& frame);
    void Mark(U64 sample, MarkerType type);

    Analyzer& analyzer;
    RailsnoopResults& results;
    const Channel dataChannel;
    const FixedTimingLimits fixed;
    const BitTimingFilterType profile;
    const Window zeroHalf;
    const Window oneHalf;
    const U64& edgeSample;
    U32& decoderState;

    DCCBitState pendingHalf = Railsnoop::HalfBitInvalid;
    U64 firstHalfWidth = 0;
    U32 halfBitCount = 0;
    U32 bitMask = 0;
    U8 byteValue = 0;
    U8 checksum = 0;
    U64 frameStart = 0;
    U64 byteEnd = 0;
};
