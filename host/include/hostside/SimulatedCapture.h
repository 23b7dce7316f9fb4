// The simulated signal of a session's analyzer as a capture, made the way the
// host asks for it: in increments, each call to the plug-in's
// GenerateSimulationData reaching a further sample, so a long signal streams
// out (to a decoding run or a file writer) while memory stays bounded by one
// increment's edges.
//
// The first sample. The level of a channel before its first sample is never
// seen, so a transition the plug-in makes at sample 0 sets the level of
// sample 0 (the capture's initial level) instead of making an edge: the
// DCC simulator starts high and flips at once, so its capture starts low and
// its first edge closes the first half-bit. The initial level is therefore
// read only once the channel has moved past sample 0.
//
// The end. The plug-in appends whole cycles and so overshoots a target; the
// capture is cut at the length asked for, and edges beyond it are dropped.
#pragma once

#include <memory>
#include <vector>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"
#include "analyzer/SimulationChannelDescriptor.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"

namespace hostside {

class ANALYZER_API SimulatedCapture {
public:
    // Sets the session's simulation sample rate and its capture sample rate to
    // sampleRateHz, asks the analyzer for its simulated channel and generates
    // its first data. Throws HostError when the plug-in hands back no channel,
    // gives it no sample rate, or its signal does not advance at this rate.
    SimulatedCapture(AnalyzerSession& session, U32 sampleRateHz, U64 lengthSamples);
    SimulatedCapture(const SimulatedCapture&) = delete;
    SimulatedCapture& operator=(const SimulatedCapture&) = delete;

    // The capture being filled; attach it to SignalChannel().
    std::shared_ptr<Capture> GetCapture() const { return capture; }
    Channel SignalChannel() const;
    U32 SampleRate() const { return capture->SampleRate(); }
    BitState InitialLevel() const { return capture->InitialLevel(); }
    U64 Length() const { return length; }
    // Samples generated and appended so far (never beyond Length()).
    U64 Generated() const { return capture->TotalSamples(); }
    bool Done() const { return capture->IsComplete(); }

    // Asks the plug-in for data up to targetSample (at most Length()),
    // appends the new edges to the capture and returns them; the returned
    // list is reused by the next call.
    const std::vector<U64>& GenerateTo(U64 targetSample);
    // Generates up to Length() and completes the capture.
    void Finish();

    // Every sample at once: a complete capture of lengthSamples.
    static std::shared_ptr<Capture> Simulate(AnalyzerSession& session, U32 sampleRateHz,
                                             U64 lengthSamples);

private:
    void AskPlugin(U64 targetSample);
    void AppendTaken();

    AnalyzerSession& session;
    SimulationChannelDescriptor* descriptor = nullptr;
    U64 length;
    std::shared_ptr<Capture> capture;
    std::vector<U64> taken;  // reused for every increment
};

}  // namespace hostside
