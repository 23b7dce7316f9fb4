/*
 * Writes the plug-in's simulated signal to a file whose format follows from the file name's
 * extension. RunSimulate checks the name and the rate before it creates anything, configures the
 * session, then builds the simulation and one writer on top of it. WriteSignal is shared by all
 * formats and needs only AddEdge and Finish from a writer, so RawSamples adapts the raw writer to
 * that shape.
 */
#include "app/SimulateCommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/SimulatedSource.h"
#include "app/UserError.h"
#include "capture/RawWriter.h"
#include "capture/SrWriter.h"
#include "capture/VcdWriter.h"
#include "hostside/SimulatedCapture.h"

namespace app {

namespace {

// Generates the signal increment by increment and hands each increment's
// edges to the writer, keeping none of them; a writer destroyed unfinished
// removes its file.
template <typename Writer>
void WriteSignal(hostside::SimulatedCapture& simulated, Writer& writer) {
    for (U64 target = 0; target < simulated.Length();) {
        // Capped at the length, so the last increment may be shorter: 2.5 increments take three
        // passes, the third a half one. A length of zero skips the loop.
        target = std::min(simulated.Length(), target + SimulationIncrementSamples);
        for (U64 edge : simulated.GenerateTo(target)) writer.AddEdge(edge);
    }
    // Edges still held back by the simulation come out here and must reach the writer before it is
    // told the total length.
    for (U64 edge : simulated.Finish()) writer.AddEdge(edge);
    writer.Finish(simulated.Length());
}

// Raw samples of one byte, the signal in bit 0, with the writers' interface.
class RawSamples {
public:
    RawSamples(const std::string& path, BitState initialLevel) : writer(path, 1, 0, initialLevel) {}
    // AddEdges takes a pointer and a count, so the single edge is passed as an array of one.
    void AddEdge(U64 sample) { writer.AddEdges(&sample, 1); }
    void Finish(U64 totalSamples) { writer.Finish(totalSamples); }

private:
    capture::RawWriter writer;
};

void CheckRate(const std::string& output, U32 rate, U32 minimum) {
    if (rate < minimum) {
        throw UserError(output + ": sample rate " + std::to_string(rate) + " Hz is below the " +
                        std::to_string(minimum) + " Hz the analyzer needs; give --samplerate " +
                        std::to_string(minimum) + " or more");
    }
}

}  // namespace

int RunSimulate(PluginHost& host, const SimulateOptions& options) {
    // The comparison is case-sensitive, so "x.SR" is refused. A file named just ".sr" has no
    // extension by the rules of std::filesystem and is refused too.
    const std::string extension = std::filesystem::path(options.output).extension().string();
    const bool raw = extension == ".bin" || extension == ".raw";
    if (extension != ".sr" && extension != ".vcd" && !raw) {
        throw UserError(options.output +
                        ": cannot tell what to write; name the file FILE.sr, FILE.vcd or "
                        "FILE.bin (raw samples, one byte each)");
    }
    CheckRate(options.output, options.sampleRateHz, host.Session().MinimumSampleRateHz());
    // No settings text and no strict choice, so check boxes stay as they are; only the channel is
    // set, to 0.
    host.Configure({std::nullopt, std::nullopt, 0u});
    // 0.1 s at 4 MHz gives 400000 samples. Rounding keeps a product that lands just below a whole
    // number from losing a sample.
    const U64 samples =
        static_cast<U64>(std::llround(options.durationSeconds * options.sampleRateHz));
    hostside::SimulatedCapture simulated(host.Session(), options.sampleRateHz, samples,
                                         hostside::SimulatedCapture::Edges::HandedOut);
    // The rate written to the file is the one the simulation reports, not the option; raw samples
    // carry none.
    const U32 rate = simulated.SampleRate();
    if (extension == ".sr") {
        capture::SrWriter writer(options.output, rate, simulated.InitialLevel(), "DCC");
        WriteSignal(simulated, writer);
    } else if (raw) {
        RawSamples writer(options.output, simulated.InitialLevel());
        WriteSignal(simulated, writer);
    } else {
        capture::VcdWriter writer(options.output, rate, simulated.InitialLevel(), "DCC");
        WriteSignal(simulated, writer);
    }
    std::cout << "wrote " << samples << " samples (" << options.durationSeconds
              << " s) of the simulated signal to " << options.output << "\n";
    return 0;
}

}  // namespace app
