#include "shell/Railsnoop.h"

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
