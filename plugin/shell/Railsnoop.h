// The DCC analyzer: owns its settings, the results of the current run and the
// simulator, and carries the decoding run the host executes on its worker
// thread.
#pragma once

#include <memory>

#include "analyzer/Analyzer.h"
#include "analyzer/AnalyzerExport.h"
#include "decoder/TimingProfiles.h"
#include "results/RailsnoopResults.h"
#include "settings/RailsnoopSettings.h"
#include "simulation/RailsnoopSimulator.h"

class PLUGIN_API Railsnoop : public Analyzer {
public:
    // The class of one half-bit and a timing profile, named in the analyzer
    // as the host's view of it has them; the decoder defines them.
    using DCCBitState = decoder::DCCBitState;
    using enum decoder::DCCBitState;
    using BitTimingFilterType = decoder::BitTimingFilterType;

    Railsnoop();
    ~Railsnoop() override;

    void WorkerThread() override;
    U32 GenerateSimulationData(U64 newestSampleRequested, U32 sampleRate,
                               SimulationChannelDescriptor** simulationChannels) override;
    U32 GetMinimumSampleRateHz() override;
    const char* GetAnalyzerName() const override;
    bool NeedsRerun() override;

protected:
    DCCBitState DetermineHalfBitType(U64 width, const BitTimingFilterType* profile);

private:
    // The decoding run: set-up, then the edge loop, which has no exit
    // (DecodingRun.cpp).
    void RunDecoder();

    std::unique_ptr<RailsnoopSettings> ownedSettings;
    std::unique_ptr<RailsnoopResults> ownedResults;
    AnalyzerChannelData* channelData = nullptr;
    RailsnoopSimulator simulator;
    bool simulatorReady = false;
    U64 edgeSample = 0;
    U32 decoderState = 0;
};

extern "C" {
PLUGIN_API Analyzer* CreateAnalyzer();
PLUGIN_API void DestroyAnalyzer(Analyzer* analyzer);
PLUGIN_API const char* GetAnalyzerName();
}
