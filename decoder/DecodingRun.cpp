// Railsnoop::RunDecoder: the set-up of a decoding run and its edge loop.
#include "decoder/PacketDecoder.h"
#include "decoder/TimingProfiles.h"

void Railsnoop::RunDecoder() {
    const DecoderLimits limits = BuildDecoderLimits(GetSampleRate());
    channelData = GetAnalyzerChannelData(ownedSettings->dataChannel);
    decoderState = SeekPreamble;
    // Read once: a change of the check box takes effect at the next run.
    const BitTimingFilterType& activeProfile =
        ownedSettings->strictTiming ? limits.strict : limits.standard;

    PacketDecoder decoder(*this, *ownedResults, ownedSettings->dataChannel, limits, activeProfile,
                          edgeSample, decoderState);
    // No exit: the host ends the run by stopping the thread, which unwinds
    // out of AdvanceToNextEdge.
    U64 opening = channelData->GetSampleNumber();
    for (;;) {
        edgeSample = opening;
        channelData->AdvanceToNextEdge();
        const U64 closing = channelData->GetSampleNumber();
        decoder.OnHalfBit(opening, closing);
        opening = closing;
    }
}
