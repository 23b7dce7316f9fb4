// The plug-in's own simulated signal as a capture source: generated in
// increments while the decoder already works on the first of them.
#pragma once

#include <vector>

#include "app/CaptureSource.h"
#include "app/SimulatedSignal.h"

namespace app {

class SimulatedSource : public CaptureSource {
public:
    SimulatedSource(hostside::AnalyzerSession& session, U64 totalSamples, U32 sampleRateHz)
        : signal(session, totalSamples, sampleRateHz) {}

    std::string Name() const override { return "simulated signal"; }
    std::vector<std::string> ChannelNames() const override { return {"DCC"}; }
    U32 SampleRate() const override { return signal.SampleRate(); }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 runRateHz) override;
    void Stream() override;

private:
    SimulatedSignal signal;
    std::shared_ptr<hostside::Capture> capture;
};

}  // namespace app
