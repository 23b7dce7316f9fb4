#include "app/SimulateCommand.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/SimulatedSignal.h"
#include "app/UserError.h"
#include "capture/SrWriter.h"
#include "capture/VcdWriter.h"

namespace app {

namespace {

// Feeds the signal to a writer increment by increment, then finishes it; a
// writer that is destroyed unfinished removes its file.
template <typename Writer>
void WriteSignal(SimulatedSignal& signal, Writer& writer) {
    std::vector<U64> edges;
    U64 reached = 0;
    while (signal.Next(edges, reached)) {
        writer.AddEdges(edges.data(), edges.size());
    }
    writer.Finish(signal.TotalSamples());
}

}  // namespace

int RunSimulate(PluginHost& host, const SimulateOptions& options) {
    const std::string extension = std::filesystem::path(options.output).extension().string();
    if (extension != ".sr" && extension != ".vcd") {
        throw UserError(options.output +
                        ": cannot tell what to write; name the file FILE.sr or "
                        "FILE.vcd");
    }
    const U32 minimum = host.Session().MinimumSampleRateHz();
    if (options.sampleRateHz < minimum) {
        throw UserError(options.output + ": sample rate " + std::to_string(options.sampleRateHz) +
                        " Hz is below the " + std::to_string(minimum) +
                        " Hz the analyzer needs; give --samplerate " + std::to_string(minimum) +
                        " or more");
    }
    host.Configure({std::nullopt, std::nullopt, 0u});
    const U64 samples =
        static_cast<U64>(std::llround(options.durationSeconds * options.sampleRateHz));
    SimulatedSignal signal(host.Session(), samples, options.sampleRateHz);
    const BitState level = signal.InitialLevel();
    if (extension == ".sr") {
        capture::SrWriter writer(options.output, options.sampleRateHz, level, "DCC");
        WriteSignal(signal, writer);
    } else {
        capture::VcdWriter writer(options.output, options.sampleRateHz, level, "DCC");
        WriteSignal(signal, writer);
    }
    std::cerr << "railsnoop: wrote " << samples << " samples of the simulated signal to "
              << options.output << "\n";
    return 0;
}

}  // namespace app
