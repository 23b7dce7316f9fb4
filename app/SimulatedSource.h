// The plug-in's own simulated signal as a capture source: generated in
// increments while the decoder already works on the first of them.
#pragma once

#include <memory>

#include "app/CaptureSource.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/SimulatedCapture.h"

namespace app {

// A tenth of a second at 1 MHz: the first frames show at once, and each call
// into the plug-in still does a fair amount of work.
inline constexpr U64 SimulationIncrementSamples = 100000;

class SimulatedSource : public CaptureSource {
public:
    SimulatedSource(hostside::AnalyzerSession& session, U64 totalSamples, U32 sampleRateHz)
        : session(session), totalSamples(totalSamples), sampleRateHz(sampleRateHz) {}

    std::string Name() const override { return "simulated signal"; }
    std::vector<std::string> ChannelNames() const override { return {"DCC"}; }
    U32 SampleRate() const override { return sampleRateHz; }
    // The plug-in's simulator reads its channel from the settings once, so the
    // signal is set up only now, after the settings are applied.
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 runRateHz) override;
    void Stream() override;

private:
    hostside::AnalyzerSession& session;
    U64 totalSamples;
    U32 sampleRateHz;
    std::unique_ptr<hostside::SimulatedCapture> simulated;
};

}  // namespace app
