/*
 * Open must run before Stream, which extends the capture Open handed out step by step and then
 * finishes it.
 */
#include "app/SimulatedSource.h"

#include <algorithm>

namespace app {

std::shared_ptr<hostside::Capture> SimulatedSource::Open(unsigned, U32 runRateHz) {
    simulated = std::make_unique<hostside::SimulatedCapture>(session, runRateHz, totalSamples);
    return simulated->GetCapture();
}

void SimulatedSource::Stream() {
    for (U64 target = 0; target < totalSamples;) {
        // The last step is cut short: 250000 samples give targets 100000, 200000, 250000.
        target = std::min(totalSamples, target + SimulationIncrementSamples);
        simulated->GenerateTo(target);
    }
    simulated->Finish();
}

}  // namespace app
