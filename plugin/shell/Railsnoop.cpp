#include "shell/Railsnoop.h"

#include "decoder/HalfBitClassification.h"

namespace {
// One text for the member and the exported function, so both hand out the
// same pointer.
constexpr char AnalyzerName[] = "DCC";
constexpr U32 MinimumSampleRateHz = 1'000'000;
}  // namespace

// Members are declared in the order they must come to life: the settings
// first, no results yet, the simulator's descriptor; so the default member
// destruction after KillThread releases the simulator, then the results,
// then the settings.
Railsnoop::Railsnoop() : ownedSettings(std::make_unique<RailsnoopSettings>()) {
    simulatorReady = false;
    SetAnalyzerSettings(ownedSettings.get());
}

// The worker thread reads the settings and writes the results: stop it before
// any member goes.
Railsnoop::~Railsnoop() {
    KillThread();
}

void Railsnoop::WorkerThread() {
    // Each run starts from nothing: the previous run's results go with it.
    ownedResults = std::make_unique<RailsnoopResults>(this);
    SetAnalyzerResults(ownedResults.get());
    ownedResults->AddChannelBubblesWillAppearOn(ownedSettings->dataChannel);
    RunDecoder();
}

U32 Railsnoop::GetMinimumSampleRateHz() {
    return MinimumSampleRateHz;
}

const char* Railsnoop::GetAnalyzerName() const {
    return AnalyzerName;
}

bool Railsnoop::NeedsRerun() {
    return false;
}

// The simulator is set up on the first request only, with the host's
// simulation rate: the rate passed here is that of the host's display and
// only converts the target sample.
U32 Railsnoop::GenerateSimulationData(U64 newestSampleRequested, U32 sampleRate,
                                      SimulationChannelDescriptor** simulationChannels) {
    if (!simulatorReady) {
        simulator.Setup(GetSimulationSampleRate(), ownedSettings.get());
        simulatorReady = true;
    }
    return simulator.Generate(newestSampleRequested, sampleRate, simulationChannels);
}

// The decoding run classifies with the same windows; this member gives the
// answer to anyone holding a profile.
Railsnoop::DCCBitState Railsnoop::DetermineHalfBitType(U64 width,
                                                       const BitTimingFilterType* profile) {
    if (profile == nullptr) return HalfBitInvalid;  // no windows: nothing fits
    return decoder::ProfileHalfBitClass(width, *profile);
}

extern "C" {

PLUGIN_API Analyzer* CreateAnalyzer() {
    return new Railsnoop();
}

PLUGIN_API void DestroyAnalyzer(Analyzer* analyzer) {
    if (analyzer != nullptr) delete analyzer;
}

PLUGIN_API const char* GetAnalyzerName() {
    return AnalyzerName;
}
}
