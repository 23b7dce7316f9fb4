// Railsnoop::RunDecoder: the set-up of a decoding run and its edge loop, which
// feeds every half-bit to the packet decoder.
#include "decoder/PacketDecoder.h"
#include "shell/Railsnoop.h"

namespace {

// The run's frames and markers, handed to the host: each frame added,
// committed, then progress reported at its last sample.
class ResultsOutput final : public decoder::DecoderOutput {
public:
    ResultsOutput(Analyzer& analyzer, AnalyzerResults& results, const Channel& dataChannel)
        : analyzer(analyzer), results(results), dataChannel(dataChannel) {}

    void AddFrame(const Frame& frame) override {
        results.AddFrame(frame);
        results.CommitResults();
        analyzer.ReportProgress(frame.endSample);
    }
    void AddMarker(U64 sample, MarkerType type) override {
        results.AddMarker(sample, type, dataChannel);
    }

private:
    Analyzer& analyzer;
    AnalyzerResults& results;
    // Deliberately read once per run, where each marker could read the
    // settings' dataChannel anew: the host may apply new settings on another
    // thread while the run goes on, and a marker must never see a channel
    // half written. Every marker of a run names the channel the run reads.
    const Channel dataChannel;
};

}  // namespace

void Railsnoop::RunDecoder() {
    const decoder::DecoderLimits limits = decoder::BuildDecoderLimits(GetSampleRate());
    channelData = GetAnalyzerChannelData(ownedSettings->dataChannel);
    decoderState = static_cast<U32>(decoder::DecoderState::SeekPreamble);
    // Read once: a change of the check box takes effect at the next run.
    const BitTimingFilterType& activeProfile =
        ownedSettings->strictTiming ? limits.strict : limits.standard;

    ResultsOutput output(*this, *ownedResults, ownedSettings->dataChannel);
    decoder::PacketDecoder decoder(output, activeProfile, limits.fixed, decoderState);
    // No exit: the host ends the run by stopping the thread, which unwinds
    // out of AdvanceToNextEdge.
    U64 opening = channelData->GetSampleNumber();
    for (;;) {
        edgeSample = opening;
        channelData->AdvanceToNextEdge();
        const U64 closing = channelData->GetSampleNumber();
        decoder.OnHalfBit(opening, closing - opening);
        opening = closing;
    }
}
