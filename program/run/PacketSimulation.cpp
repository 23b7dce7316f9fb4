/*
 * Turns a text list of packets into a capture file. RunSimulatePackets settles the output format
 * and opens the list before it makes the temporary output, then leaves the sending to SendAnswered
 * or to Send, which picks the writer for SendList. There every packet goes through one
 * TrackSignal, whose edges pass straight to the writer. The output is committed only after a whole
 * run; an error or an interrupt leaves before that.
 */
#include "run/PacketSimulation.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "capture/QuotedText.h"
#include "commands/UserError.h"
#include "output/TemporaryOutput.h"
#include "packets/PacketList.h"
#include "packets/TrackSignal.h"
#include "run/AnsweredSimulation.h"
#include "terminal/InterruptWatch.h"
#include "writers/RawWriter.h"
#include "writers/SrWriter.h"
#include "writers/VcdWriter.h"

namespace app {

namespace {

struct Sent {
    U64 packets = 0;
    U64 samples = 0;
    bool whole = true;  // false: a signal stopped it
};

// Reads the list a line at a time and writes each packet's edges as it goes.
template <typename Writer>
Sent SendList(std::istream& list, const std::string& listName, U32 rate, Writer& writer) {
    packets::TrackSignal signal(rate);
    packets::PacketListReader reader(list);
    packets::ListedPacket packet;
    Sent sent;
    auto edge = [&writer](U64 sample) { writer.AddEdge(sample); };
    try {
        while (reader.Next(packet)) {
            // Thrown inside the try on purpose: the handler below puts the list's name and line in
            // front, as it does for the reader's own errors, giving "list.txt:7: ...".
            if (!packet.answer.empty()) {
                throw packets::PacketListError(
                    reader.LineNumber(),
                    "the decoders' answers need cutouts and more channels; add --answers "
                    "(and write FILE.sr)");
            }
            // A preamble length of 0 in the listed packet selects the default length.
            const unsigned preamble = packet.preambleBits
                                          ? packet.preambleBits
                                          : packets::TrackSignal::DefaultPreambleBits;
            // Each repeat is sent and counted as a packet of its own: a line with repeat 3 adds 3
            // to the total.
            for (unsigned i = 0; i < packet.repeat; ++i) {
                // Looked at before each repeat, not once a line, so that a large repeat count can
                // still be interrupted. Returning here skips the writer's Finish, and whole being
                // false tells the caller not to keep the file.
                if (InterruptWatch::Requested()) {
                    sent.whole = false;
                    return sent;
                }
                signal.AddPacket(packet.bytes, preamble, edge);
                ++sent.packets;
            }
        }
    } catch (const packets::PacketListError& error) {
        throw UserError(listName + ":" + std::to_string(error.line) + ": " + error.what());
    }
    // Counts what was sent, so a list that yields nothing ends in an error instead of a capture
    // without packets.
    if (sent.packets == 0) {
        throw UserError(listName +
                        ": no packets in the list; write one packet a line as hex "
                        "bytes, e.g. 03 3F 9D");
    }
    sent.samples = signal.Length();
    writer.Finish(sent.samples);
    return sent;
}

// Gives RawWriter the AddEdge and Finish that SendList calls on its writer. RawWriter takes edges
// as an array, so each one is passed as an array of one.
class RawSamples {
public:
    explicit RawSamples(const std::string& path) : writer(path, 1, 0, BitHigh) {}
    void AddEdge(U64 sample) { writer.AddEdges(&sample, 1); }
    void Finish(U64 totalSamples) { writer.Finish(totalSamples); }

private:
    capture::RawWriter writer;
};

// Whatever is not .sr or .vcd is written as raw samples, so the caller must have refused other
// extensions first. The writer is a local here and is destroyed on return, before the caller
// commits the file.
Sent Send(std::istream& list, const SimulateOptions& options, const std::string& extension,
          const std::string& path) {
    const U32 rate = options.sampleRateHz;
    const std::string& name = options.packetList;
    if (extension == ".sr") {
        capture::SrWriter writer(path, rate, BitHigh, "DCC");
        return SendList(list, name, rate, writer);
    }
    if (extension == ".vcd") {
        capture::VcdWriter writer(path, rate, BitHigh, "DCC");
        return SendList(list, name, rate, writer);
    }
    RawSamples writer(path);
    return SendList(list, name, rate, writer);
}

}  // namespace

int RunSimulatePackets(const SimulateOptions& options) {
    const std::string extension = std::filesystem::path(options.output).extension().string();
    // Comes before the general test so that --answers with FILE.vcd gets the message about the
    // five channels. The comparison is exact, so FILE.SR is refused as well.
    if (options.answers && extension != ".sr") {
        throw UserError(options.output +
                        ": the answers are written on five channels as a sigrok session; name "
                        "the file FILE.sr");
    }
    if (extension != ".sr" && extension != ".vcd" && extension != ".bin" && extension != ".raw") {
        throw UserError(options.output +
                        ": cannot tell what to write; name the file FILE.sr, FILE.vcd or "
                        "FILE.bin (raw samples, one byte each)");
    }
    std::ifstream file;
    if (options.packetList != "-") {
        file.open(options.packetList);
        if (!file) {
            throw UserError(options.packetList + ": cannot read the packet list (" +
                            std::strerror(errno) + "); give a text file, or - for standard input");
        }
    }
    std::istream& list = options.packetList == "-" ? std::cin : file;
    // Written under a temporary name and put in place once whole.
    TemporaryOutput output(options.output);
    Sent sent;
    if (options.answers) {
        const SentAnswers answered = SendAnswered(list, options, output.Path());
        sent = Sent{answered.packets, answered.samples, answered.whole};
    } else {
        sent = Send(list, options, extension, output.Path());
    }
    // Returning without Commit is what keeps a part-written capture from being put in place under
    // the output's name.
    if (!sent.whole) {
        std::cerr << "railsnoop: interrupted: " << capture::EscapedMessage(options.output)
                  << " was not written\n";
        return InterruptedStatus;
    }
    output.Commit();
    std::cout << "wrote " << sent.packets << (sent.packets == 1 ? " packet (" : " packets (")
              << sent.samples << " samples at " << options.sampleRateHz << " Hz) to "
              << capture::EscapedMessage(options.output) << "\n";
    return 0;
}

}  // namespace app
