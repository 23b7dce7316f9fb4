#include "app/SimulatedSource.h"

namespace app {

std::shared_ptr<hostside::Capture> SimulatedSource::Open(unsigned, U32) {
    capture = std::make_shared<hostside::Capture>(signal.SampleRate(), signal.InitialLevel());
    return capture;
}

void SimulatedSource::Stream() {
    std::vector<U64> edges;
    U64 reached = 0;
    while (signal.Next(edges, reached)) {
        capture->AppendEdges(edges.data(), edges.size());
        capture->ExtendTo(reached);
    }
    capture->ExtendTo(signal.TotalSamples());
    capture->Complete();
}

}  // namespace app
