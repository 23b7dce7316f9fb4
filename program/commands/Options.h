// The options of each command, as parsed from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "commands/PacketOptions.h"

namespace app {

struct CommonOptions {
    std::string pluginPath;  // empty: next to the program
};

struct DecodeOptions {
    std::string input;   // empty: the plug-in's simulated signal; "-": standard input
    // decode and timing: every capture named; with two or more, each is
    // decoded on its own (see ManyCaptures) and input stays empty.
    std::vector<std::string> inputs;
    std::string format;  // sr, vcd, csv, raw; empty: from the extension
    std::string channel;
    // Channels by role, by name or index; empty: looked for.
    std::string rails;    // --rails P,N: the two rails against the booster's ground
    std::string railcom;  // --railcom: a RailCom detector's output
    std::string ack;      // --ack: the programming track's current sense
    std::optional<std::uint32_t> sampleRateHz;
    std::optional<unsigned> unitSize;
    bool strict = false;
    DisplayBase base = Hexadecimal;
    std::optional<std::string> settingsText;
    bool packets = false;
    bool markers = false;
    bool quiet = false;
    bool json = false;
    std::string exportPath;
    std::string packetsCsvPath;  // --packets-csv FILE; empty: none
    bool progress = true;
    double durationSeconds = 1.0;
    bool durationGiven = false;  // --duration on the command line (a device's length)
    std::string device;          // --device DRIVER[:key=value]...; empty: no device
    std::string keepPath;        // -o FILE.sr: a device's samples kept as they are decoded
    PacketOptions packetReading;  // how packets are read and which are shown
    // --ignore-pulses: pulses up to this long are dropped before the plug-in sees them.
    std::optional<double> ignorePulsesSeconds;
};

// `railsnoop timing`: the input options of decode, and how to report.
struct TimingOptions {
    DecodeOptions input;
    bool json = false;
    std::string plotPath;  // --plot FILE.svg; empty: no plot
};

struct SimulateOptions {
    std::string output;
    std::string packetList;  // --packets: a list of packets to send; "-": standard input
    // --answers: cutouts after every packet, the decoders' answers the list
    // gives, and five channels (track, rails P and N, detector, ACK sense).
    bool answers = false;
    // With --answers: N's edges this many µs after P's (negative: before),
    // and one rail ('P' or 'N') rising slowRailUs late, as one slow to reach
    // the probe's threshold.
    int railSkewUs = 0;
    std::string slowRail;  // "RAIL:US" as given
    double durationSeconds = 1.0;
    std::uint32_t sampleRateHz = 1000000;
};

// "bin", "dec", "hex", "ascii", "asciihex"; throws UserError otherwise.
DisplayBase ParseDisplayBase(const std::string& text);

}  // namespace app
