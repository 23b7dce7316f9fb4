// A session's simulated signal, as the plug-in generates it.
#include <string>

#include "SessionAccess.h"
#include "hostside/AnalyzerSession.h"

namespace hostside {

using namespace session;

// Has the plug-in generate its simulated channels up to a target sample and returns one pointer
// per channel. The pointers lead into the plug-in's own array, so the caller must not delete them.
std::vector<SimulationChannelDescriptor*> AnalyzerSession::GenerateSimulation(U64 targetSample,
                                                                              U32 sampleRateHz) {
    SimulationChannelDescriptor* descriptors = nullptr;
    const U32 count = analyzer->GenerateSimulationData(targetSample, sampleRateHz, &descriptors);
    // A count of zero may come with a null array and gives an empty list.
    if (count > 0 && descriptors == nullptr) {
        throw HostError("the plug-in reported " + std::to_string(count) +
                        " simulated channels but handed back none: check its "
                        "GenerateSimulationData");
    }
    std::vector<SimulationChannelDescriptor*> channels;
    channels.reserve(count);
    // For a count of 3 this yields descriptors, descriptors + 1 and descriptors + 2.
    for (U32 i = 0; i < count; ++i) channels.push_back(descriptors + i);
    return channels;
}

}  // namespace hostside
