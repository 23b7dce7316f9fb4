// A session's run: what it reads, and starting, waiting for and stopping the worker.
#include <utility>

#include "SessionAccess.h"
#include "hostside/AnalyzerSession.h"

namespace hostside {

using namespace session;

// Forwards run control to the analyzer's core: rates, trigger and captures go in, then the worker
// is started, waited for, stopped and asked about its state. Apart from Stop, which goes through
// the analyzer itself, each method is one call or atomic access on the core, and no locks are
// taken here.
void AnalyzerSession::SetSampleRate(U32 sampleRateHz) {
    AnalyzerAccess::Core(*analyzer).sampleRate.store(sampleRateHz);
}

void AnalyzerSession::SetTriggerSample(U64 sample) {
    AnalyzerAccess::Core(*analyzer).triggerSample.store(sample);
}

void AnalyzerSession::SetSimulationSampleRate(U32 sampleRateHz) {
    AnalyzerAccess::Core(*analyzer).simulationSampleRate.store(sampleRateHz);
}

// The caller's share of the capture is moved along, so passing an rvalue costs no extra reference
// count.
void AnalyzerSession::AttachCapture(const Channel& channel, std::shared_ptr<Capture> capture) {
    AnalyzerAccess::Core(*analyzer).Attach(channel, std::move(capture));
}

void AnalyzerSession::Start() {
    AnalyzerAccess::Core(*analyzer).Start(*analyzer);
}

bool AnalyzerSession::WaitUntilIdle(std::chrono::milliseconds timeout) {
    return AnalyzerAccess::Core(*analyzer).WaitUntilIdle(timeout);
}

bool AnalyzerSession::WaitUntilIdleOrFrames(U64 frames, std::chrono::milliseconds timeout) {
    return AnalyzerAccess::Core(*analyzer).WaitUntilIdleOrFrames(frames, timeout);
}

void AnalyzerSession::Stop() {
    analyzer->KillThread();
}

bool AnalyzerSession::IsRunning() const {
    return AnalyzerAccess::Core(*analyzer).IsRunning();
}

// A relaxed read: the value may lag the worker and says nothing about which frames are visible
// yet.
U64 AnalyzerSession::Progress() const {
    return AnalyzerAccess::Core(*analyzer).progress.load(std::memory_order_relaxed);
}

std::string AnalyzerSession::WorkerFailure() const {
    return AnalyzerAccess::Core(*analyzer).Failure();
}

}  // namespace hostside
