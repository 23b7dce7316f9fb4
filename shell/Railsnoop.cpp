#include "shell/Railsnoop.h"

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
