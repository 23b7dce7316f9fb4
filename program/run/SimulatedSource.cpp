/*
 * Turns the session's simulator into a capture source: Open fixes the length and builds the
 * signal, and Stream then generates it, so Open must come first.
 */
#include "run/SimulatedSource.h"

#include <algorithm>
#include <cmath>

namespace app {

std::shared_ptr<hostside::Capture> SimulatedSource::Open(unsigned, U32 sampleRateHz) {
    totalSamples = static_cast<U64>(std::llround(durationSeconds * sampleRateHz));
    simulated = std::make_unique<hostside::SimulatedCapture>(session, sampleRateHz, totalSamples);
    return simulated->GetCapture();
}

void SimulatedSource::Stream() {
    for (U64 target = 0; target < totalSamples;) {
        // The last step is cut at the end: 250000 samples are generated up to 100000, 200000 and
        // 250000.
        target = std::min(totalSamples, target + SimulationIncrementSamples);
        simulated->GenerateTo(target);
    }
    simulated->Finish();
}

}  // namespace app
