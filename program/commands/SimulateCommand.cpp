/*
 * Writes a simulated signal to a file in the format its extension names, or hands over to the
 * packet simulation when a packet list is given. The name and the sample rate are checked before
 * any output is opened. The signal then passes edge by edge from the simulated capture to one of
 * three writers that share the same AddEdge and Finish interface, so one template loop serves them
 * all. The output is committed only after that loop reports a complete signal.
 */
#include "commands/SimulateCommand.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "capture/QuotedText.h"
#include "commands/UserError.h"
#include "hostside/SimulatedCapture.h"
#include "output/TemporaryOutput.h"
#include "run/PacketSimulation.h"
#include "run/SimulatedSource.h"
#include "terminal/InterruptWatch.h"
#include "writers/RawWriter.h"
#include "writers/SrWriter.h"
#include "writers/VcdWriter.h"

namespace app {

namespace {

// Generates the signal increment by increment and hands each increment's
// edges to the writer, keeping none of them; false when a signal stopped it
// (the file is then left unfinished, and removed).
template <typename Writer>
bool WriteSignal(hostside::SimulatedCapture& simulated, Writer& writer) {
    // Each round moves the target on by one increment, cut to the signal's length: a length of two
    // and a half increments takes three rounds. An interrupt is noticed between rounds, so an
    // increment's size bounds how much is still generated after it.
    for (U64 target = 0; target < simulated.Length();) {
        if (InterruptWatch::Requested()) return false;
        target = std::min(simulated.Length(), target + SimulationIncrementSamples);
        for (U64 edge : simulated.GenerateTo(target)) writer.AddEdge(edge);
    }
    // Edges still held by the simulation have to reach the writer before its own Finish closes the
    // signal at the full length.
    for (U64 edge : simulated.Finish()) writer.AddEdge(edge);
    writer.Finish(simulated.Length());
    return true;
}

// The writer lives only inside this call, so it is already destroyed when the caller commits the
// file.
template <typename Writer, typename... Arguments>
bool WriteTo(hostside::SimulatedCapture& simulated, const std::string& path,
             Arguments... arguments) {
    Writer writer(path, arguments...);
    return WriteSignal(simulated, writer);
}

// Raw samples of one byte, the signal in bit 0, with the writers' interface.
class RawSamples {
public:
    RawSamples(const std::string& path, BitState initialLevel) : writer(path, 1, 0, initialLevel) {}
    void AddEdge(U64 sample) { writer.AddEdges(&sample, 1); }
    void Finish(U64 totalSamples) { writer.Finish(totalSamples); }

private:
    capture::RawWriter writer;
};

// A rate equal to the minimum passes.
void CheckRate(const std::string& output, U32 rate, U32 minimum) {
    if (rate < minimum) {
        throw UserError(output + ": sample rate " + std::to_string(rate) + " Hz is below the " +
                        std::to_string(minimum) + " Hz the analyzer needs; give --samplerate " +
                        std::to_string(minimum) + " or more");
    }
}

}  // namespace

// The watch is set up first and lasts for the whole call, so it covers the packet simulation as
// well.
int RunSimulate(PluginHost& host, const SimulateOptions& options) {
    InterruptWatch interrupts;
    if (!options.packetList.empty()) {
        return RunSimulatePackets(options);
    }
    const std::string extension = std::filesystem::path(options.output).extension().string();
    const bool raw = extension == ".bin" || extension == ".raw";
    if (extension != ".sr" && extension != ".vcd" && !raw) {
        throw UserError(options.output +
                        ": cannot tell what to write; name the file FILE.sr, FILE.vcd or "
                        "FILE.bin (raw samples, one byte each)");
    }
    CheckRate(options.output, options.sampleRateHz, host.Session().MinimumSampleRateHz());
    host.Configure({std::nullopt, std::nullopt, 0u});
    // Rounded rather than cut off, so a product that floating point leaves just under a whole
    // number does not lose a sample; 2.5 s at 1000000 Hz gives 2500000.
    const U64 samples =
        static_cast<U64>(std::llround(options.durationSeconds * options.sampleRateHz));
    hostside::SimulatedCapture simulated(host.Session(), options.sampleRateHz, samples,
                                         hostside::SimulatedCapture::Edges::HandedOut);
    const U32 rate = simulated.SampleRate();
    // Edges carry only sample numbers, so the writer needs the starting level to know which way
    // the first one goes.
    const BitState level = simulated.InitialLevel();
    // Written under a temporary name and put in place once whole.
    TemporaryOutput output(options.output);
    const std::string& path = output.Path();
    const bool whole = extension == ".sr"
                           ? WriteTo<capture::SrWriter>(simulated, path, rate, level, "DCC")
                       : raw ? WriteTo<RawSamples>(simulated, path, level)
                             : WriteTo<capture::VcdWriter>(simulated, path, rate, level, "DCC");
    if (!whole) {
        std::cerr << "railsnoop: interrupted: " << capture::EscapedMessage(options.output)
                  << " was not written\n";
        // Leaves before Commit, so nothing is put in place under the requested name.
        return InterruptedStatus;
    }
    output.Commit();
    std::cout << "wrote " << samples << " samples (" << options.durationSeconds
              << " s) of the simulated signal to " << capture::EscapedMessage(options.output)
              << "\n";
    return 0;
}

}  // namespace app
