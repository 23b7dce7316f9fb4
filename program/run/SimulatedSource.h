// The plug-in's own simulated signal read like a capture file: generated in
// increments while the decoder already works on the first of them.
#pragma once

#include <memory>

#include "capture/CaptureReader.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/SimulatedCapture.h"

namespace app {

// A tenth of a second at 1 MHz: the first frames show at once, and each call
// into the plug-in still does a fair amount of work.
inline constexpr U64 SimulationIncrementSamples = 100000;
// The rate the simulated signal states, as a file states its own.
inline constexpr U32 SimulationSampleRateHz = 1000000;

class SimulatedSource : public capture::CaptureReader {
public:
    SimulatedSource(hostside::AnalyzerSession& session, double durationSeconds)
        : session(session), durationSeconds(durationSeconds) {}

    std::string Name() const override { return "simulated signal"; }
    std::vector<std::string> ChannelNames() const override { return {"DCC"}; }
    U32 SampleRate() const override { return SimulationSampleRateHz; }
    // The plug-in's simulator reads its channel from the settings once, so the
    // signal is set up only now, after the settings are applied; its length in
    // samples follows from the rate of the run.
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    U64 ExpectedSamples() const override { return totalSamples; }

private:
    hostside::AnalyzerSession& session;
    double durationSeconds;
    U64 totalSamples = 0;
    std::unique_ptr<hostside::SimulatedCapture> simulated;
};

}  // namespace app
