// The packet state machine of one decoding run. It is fed one half-bit at a
// time (the analyzer's edgeSample is its opening edge, the argument its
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
#include "decoder/FrameKind.h"
#include "decoder/HalfBitClassification.h"
#include "results/RailsnoopResults.h"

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

    void OnHalfBit(U64 closingEdge);

private:
    DCCBitState ClassifyWithMarker(U64 width);
    void OnInvalidHalfBit();
    void PairHalves(DCCBitState halfClass, U64 width, U64 closingEdge);
    BitCheck CheckBit(DCCBitState bitClass, U64 secondHalfWidth) const;

    // One action per state, named after it.
    void SeekPreambleOn(DCCBitState halfClass);
    void CountPreambleOn(DCCBitState halfClass, U64 width);
    void PacketStartBitOn(bool one, U64 closingEdge);
    void DataBitsOn(bool one, U64 closingEdge);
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
