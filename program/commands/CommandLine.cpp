/*
 * Parses the command line with CLI11 and runs the one command it names. RunCommandLine builds the
 * tree of subcommands, each bound to an options struct in its own frame, checks the first word,
 * parses, and passes the filled struct to that command's Run function. Values typed with units are
 * rewritten to plain numbers on the way into those structs. Several captures for decode or timing
 * branch off before a plug-in host is made here. Mistakes in the options and failures of the run
 * end in a message on standard error and an exit status.
 */
#include "commands/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <system_error>

#include "capture/QuotedText.h"
#include "capture/ReadStop.h"
#include "commands/DecodeCommand.h"
#include "commands/DevicesCommand.h"
#include "commands/InfoCommand.h"
#include "commands/ManyCaptures.h"
#include "commands/MonitorCommand.h"
#include "commands/Options.h"
#include "commands/SimulateCommand.h"
#include "commands/Suggestion.h"
#include "commands/TimingCommand.h"
#include "commands/UserError.h"
#include "commands/ViewCommand.h"
#include "hostside/HostError.h"
#include "output/ExportTarget.h"
#include "run/AnsweredSimulation.h"
#include "run/PluginHost.h"
#include "run/Quantities.h"
#include "terminal/InterruptWatch.h"

#ifndef RAILSNOOP_VERSION
// A build that does not define the version still compiles, and --version then prints "railsnoop
// unknown".
#define RAILSNOOP_VERSION "unknown"
#endif

namespace app {

namespace {

// The raw string starts with a line break, which sets the examples apart from the option list
// above them in the help. Its spaces are part of the text, so the two columns have to be aligned
// here by hand.
constexpr const char* MainExamples = R"(
Examples:
  railsnoop decode                        decode 1 s of the plug-in's simulated signal
  railsnoop decode capture.sr --packets   one line per DCC packet of a sigrok session
  railsnoop timing capture.sr             half-bit timing and compliance with the standards
  railsnoop simulate -o dcc.sr            write the simulated signal for other tools
  railsnoop info                          what the plug-in shows the host
  railsnoop monitor capture.sr            a live screen of the layout, played at its pace
  railsnoop devices                       the logic analyzers libsigrok finds
Run 'railsnoop COMMAND --help' for the options of each command.)";

constexpr const char* DecodeExamples = R"(
Examples:
  railsnoop decode                                  the simulated signal, 1 s at 1 MHz
  railsnoop decode --duration 10s --strict --quiet  10 s, strict timing, summary only
  railsnoop decode capture.sr --channel data        a sigrok session, channel by name
  railsnoop decode trace.vcd --json > frames.jsonl  JSON Lines of frames and markers
  railsnoop decode edges.csv --export frames.csv    the plug-in's own CSV export
  cat samples.bin | railsnoop decode - --samplerate 1M --unitsize 1 --packets
  railsnoop decode --device fx2lafw --channel D0 --packets -o layout.sr   live, until Ctrl-C)";

constexpr const char* TimingExamples = R"(
Examples:
  railsnoop timing                                  the simulated signal, 1 s at 1 MHz
  railsnoop timing capture.sr                       a report of the capture's timing
  railsnoop timing capture.sr --plot hist.svg       the same, and histograms to a picture
  railsnoop timing capture.sr --json > timing.json  the report as one JSON object
  railsnoop timing noisy.sr --ignore-pulses 4us     pulses up to 4 us dropped first)";

constexpr const char* SimulateExamples = R"(
Examples:
  railsnoop simulate -o dcc.sr                      1 s at 1 MHz as a sigrok session
  railsnoop simulate -o dcc.vcd --duration 100ms    100 ms as a Value Change Dump
  railsnoop simulate -o long.sr --duration 10min --samplerate 2MHz
  railsnoop simulate -o loco3.sr --packets list.txt  a command station sending list.txt
  railsnoop simulate -o answers.sr --packets list.txt --answers
                                                    ... with cutouts, rails and answers)";

constexpr const char* ViewExamples = R"(
Examples:
  railsnoop view                                  a page of 1 s of the simulated signal
  railsnoop view capture.sr                       capture.html next to the capture
  railsnoop view long.sr --from 61.5s --to 62s -o cut.html   half a second of a long capture)";

constexpr const char* MonitorExamples = R"(
Examples:
  railsnoop monitor capture.sr                  play a capture at its own pace
  railsnoop monitor capture.sr --speed 10x      ten times as fast (or max)
  railsnoop monitor --device fx2lafw --channel D0   a layout as it runs
  sigrok-cli -d fx2lafw -c samplerate=1M --continuous -O vcd | railsnoop monitor -
Keys: p pause, c clear the counts, q quit (Ctrl-C too: the last screen and the summary stay).)";

constexpr const char* DevicesExamples = R"(
Examples:
  railsnoop devices                     the logic analyzers plugged in
  railsnoop devices --driver fx2lafw    what one driver finds
  railsnoop devices --driver demo       libsigrok's demo device (test patterns, not DCC))";

constexpr const char* InfoExamples = R"(
Examples:
  railsnoop info
  railsnoop info --plugin build/bin/libRailsnoop.so)";

// Each typed option reads what the user wrote with the program's own parser
// and hands CLI11 the plain value to store; a text that is no value throws
// UserError with the message the user sees, as it is.
CLI::Validator Reading(std::function<std::string(const std::string&)> toValue) {
    // CLI11 passes the option's text by reference and converts afterwards what it finds there, so
    // the rewrite happens in place. The result has to be attached with transform: check would work
    // on a copy, and the option would be converted from the text as typed.
    return CLI::Validator(
        [toValue = std::move(toValue)](std::string& text) {
            text = toValue(text);
            // To CLI11 an empty string means the value was accepted. A refusal leaves by the
            // exception instead, which CLI11 does not catch, so it passes through app.parse to the
            // UserError handler in RunCommandLine.
            return std::string();
        },
        "");
}

// Gives the shortest text that reads back as the same double, because CLI11 parses it again to
// fill the field. std::to_string would keep six decimals only: 0.25 us, as 0.00000025 seconds,
// would turn into 0.000000.
std::string ExactText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // The shortest form of a double takes at most 24 characters, so the 32 are enough; an error
    // would give an empty text rather than a half-written one.
    return std::string(text, error == std::errc() ? end : text);
}

CLI::Validator SampleRateText() {
    return Reading([](const std::string& text) { return std::to_string(ParseSampleRate(text)); });
}

CLI::Validator DurationText() {
    return Reading([](const std::string& text) { return ExactText(ParseDuration(text)); });
}

// The base travels as the number of its enumerator, so the field can be filled from digits and the
// names are known to ParseDisplayBase alone.
CLI::Validator DisplayBaseText() {
    return Reading([](const std::string& text) {
        return std::to_string(static_cast<U32>(ParseDisplayBase(text)));
    });
}

// A width for --ignore-pulses: a duration shorter than any half-bit.
CLI::Validator PulseWidthText() {
    return Reading([](const std::string& text) {
        const double seconds = ParseDuration(text);
        // ParseDuration gives seconds, hence the limit in seconds. Both ends are refused: 45us
        // passes, 50us and 0 do not. A filter as wide as a half-bit would remove the signal along
        // with the noise.
        if (seconds <= 0 || seconds >= 46e-6) {
            throw UserError("--ignore-pulses " + text +
                            ": give a width above 0 and under 46us (the shortest half-bit a "
                            "decoder reads), e.g. 4us");
        }
        return ExactText(seconds);
    });
}

// Each command that needs the plug-in gets its own --plugin, all bound to the same field. They
// cannot overwrite each other, as only one command is parsed in a run.
void AddPluginOption(CLI::App& command, CommonOptions& common) {
    command.add_option("--plugin", common.pluginPath,
                       "The plug-in library (default: libRailsnoop.so next to the program, or in "
                       "../lib/railsnoop/ when installed)");
}

// ---------------------------------------------------------------- decode

// The input of a decoding pass, shared by decode and timing: which capture,
// read how, and the glitch filter before the plug-in.
// decode and timing take several captures, each decoded on its own.
CLI::Option* AddInputOptions(CLI::App& command, DecodeOptions& decode, bool several = false) {
    // The positional fills a list for decode and timing and a single name for the other callers.
    // RunCommandLine later moves a list of one into the single name, so the commands themselves
    // read one field. The pointer is kept because --duration and --device below exclude a file.
    CLI::Option* file =
        several ? command.add_option("files", decode.inputs,
                                     "Capture files (.sr, .vcd, .csv, raw), '-' for standard "
                                     "input; none: the plug-in's simulated signal; several: "
                                     "each decoded on its own, on as many cores as there are")
                : command.add_option("file", decode.input,
                                     "Capture file (.sr, .vcd, .csv, raw), '-' for standard "
                                     "input; none: the plug-in's simulated signal");
    // The match is exact: "SR" is refused, "sr" is taken.
    command.add_option("--format", decode.format, "sr, vcd, csv or raw (default: by extension)")
        ->check(CLI::IsMember({"sr", "vcd", "csv", "raw"}));
    command.add_option("--channel", decode.channel,
                       "Channel carrying the DCC signal, by name (any case) or index (default: the "
                       "one with a DCC signal)");
    command
        .add_option("--rails", decode.rails,
                    "The two rails, each probed against the booster's ground: P,N by name "
                    "or index (the track is read from their difference)")
        ->type_name("P,N");
    command
        .add_option("--railcom", decode.railcom,
                    "The RailCom detector's output (UART, 250 kbaud), by name or index "
                    "(a device acquires only the roles named: none is looked for)")
        ->type_name("CHANNEL");
    command
        .add_option("--ack", decode.ack,
                    "The programming track's current sense (acknowledgement pulses), by name "
                    "or index")
        ->type_name("CHANNEL");
    command
        .add_option("--samplerate", decode.sampleRateHz,
                    "Sample rate, e.g. 1M, 4MHz (required: raw, CSV with no time or rate)")
        ->transform(SampleRateText())
        ->type_name("TEXT");
    command.add_option("--unitsize", decode.unitSize, "Bytes per raw sample, 1 to 8")
        ->check(CLI::Range(1, 8));
    command
        .add_option("--ignore-pulses", decode.ignorePulsesSeconds,
                    "Drop pulses up to this width (a pulse and its return) before decoding, "
                    "e.g. 4us")
        ->transform(PulseWidthText())
        ->type_name("TEXT");
    // The switch is negative and the field positive. A plain flag bound to decode.progress would
    // set it to true, so a callback stores false.
    command.add_flag_callback(
        "--no-progress", [&decode] { decode.progress = false; },
        "No progress bar on standard error");
    // A file has a length of its own: --duration is the simulated signal's,
    // or a device's (which runs until Ctrl-C without).
    command
        .add_option("--duration", decode.durationSeconds,
                    "Length of the simulated signal (default 1s) or of a device's capture "
                    "(default: until Ctrl-C), e.g. 100ms, 2s, 10min")
        ->transform(DurationText())
        ->type_name("TEXT")
        ->each([&decode](const std::string&) { decode.durationGiven = true; })
        ->excludes(file);
    // The exclusion works whichever of the two comes first on the command line. --duration stays
    // allowed with --device, where it limits how long the device is read.
    command
        .add_option("--device", decode.device,
                    "Read a logic analyzer through libsigrok: DRIVER[:conn=...], e.g. fx2lafw "
                    "('railsnoop devices' lists them)")
        ->type_name("DRIVER")
        ->excludes(file);
    return file;
}

// CLI11 keeps references to the fields of decode and common and writes them during app.parse, so
// both must outlive this call; they belong to RunCommandLine. The same holds for the other Add
// functions.
CLI::App* AddDecode(CLI::App& app, DecodeOptions& decode, CommonOptions& common) {
    CLI::App* command = app.add_subcommand("decode", "Decode a DCC capture with the plug-in");
    command->footer(DecodeExamples);
    AddInputOptions(*command, decode, true);
    CLI::Option* strict =
        command->add_flag("--strict", decode.strict, "Display strict timing errors");
    // default_str sets only what the help shows. Without the option nothing is written, and the
    // base is the one DecodeOptions starts with, so the two have to be kept in step.
    command->add_option("--base", decode.base, "Number base: bin, dec, hex, ascii, asciihex")
        ->transform(DisplayBaseText())
        ->type_name("TEXT")
        ->default_str("hex");
    // The settings text holds the check box too: the two would contradict.
    command
        ->add_option("--settings", decode.settingsText,
                     "The plug-in's settings text (as 'railsnoop info' prints it)")
        ->type_name("TEXT")
        ->excludes(strict);
    // The pointer is kept so that --json can exclude this flag; the two would write different
    // things to the same output.
    CLI::Option* packets =
        command->add_flag("--packets", decode.packets, "One line per packet instead of the table");
    CLI::Option* markers =
        command->add_flag("--markers", decode.markers, "Show markers in the table");
    // The summary alone has no table to show markers in.
    command->add_flag("--quiet", decode.quiet, "Print only the summary")->excludes(markers);
    // JSON Lines carry every frame and marker; packet lines are another output.
    command->add_flag("--json", decode.json, "JSON Lines of frames, markers and the summary")
        ->excludes(packets);
    command->add_option("--packets-csv", decode.packetsCsvPath,
                        "Also write one row per packet to this CSV file (time, bytes, checksum, "
                        "faults, meaning)");
    // Here -o names a copy of the samples kept beside the decoding. In simulate and view the same
    // letter names the command's result.
    command->add_option("-o,--output", decode.keepPath,
                        "With --device: keep the samples of every channel acquired in this "
                        "sigrok session (FILE.sr) while decoding");
    // ExportNameProblem follows CLI11's convention for checks: an empty text accepts the name, any
    // other is the error. A bad name is thus refused while parsing, before the plug-in is loaded
    // or a capture read.
    command->add_option("--export", decode.exportPath, "Write the plug-in's text/CSV export here")
        ->check([](const std::string& path) { return ExportNameProblem(path); });
    AddPacketOptions(*command, decode.packetReading);
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- timing

CLI::App* AddTiming(CLI::App& app, TimingOptions& timing, CommonOptions& common) {
    CLI::App* command = app.add_subcommand(
        "timing", "Measure the signal's timing: half-bits, skew, preambles, compliance");
    command->footer(TimingExamples);
    // The same input options as decode, stored in the DecodeOptions inside timing, so whatever
    // decode can read can be measured with the same words.
    AddInputOptions(*command, timing.input, true);
    command->add_flag("--json", timing.json, "The whole report as one JSON object");
    command->add_option("--plot", timing.plotPath,
                        "Also draw the half-bit and skew histograms to this SVG file");
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- simulate

CLI::App* AddSimulate(CLI::App& app, SimulateOptions& simulate, CommonOptions& common) {
    CLI::App* command = app.add_subcommand(
        "simulate", "Write the plug-in's simulated signal to a .sr, .vcd or raw .bin file");
    command->footer(SimulateExamples);
    command
        ->add_option("-o,--output", simulate.output,
                     "Output file, FILE.sr, FILE.vcd or FILE.bin (raw, 1 byte a sample)")
        ->required();
    // Kept as a pointer because --packets excludes it: a list decides by itself how long the
    // signal is.
    CLI::Option* duration = command
                                ->add_option("--duration", simulate.durationSeconds,
                                             "Length, e.g. 100ms, 2s, 10min (default 1s)")
                                ->transform(DurationText())
                                ->type_name("TEXT");
    // A list of packets sends what it lists, as long as that takes.
    command
        ->add_option("--packets", simulate.packetList,
                     "Send these packets instead: a text file (or -) of hex bytes a line, "
                     "without the checksum, with optional 'repeat N' and 'preamble N'")
        ->type_name("LIST")
        ->excludes(duration);
    // get_option looks the name up at once and throws when it is not registered yet. So --packets
    // has to be added before --answers, and --answers before the two rail options below.
    command
        ->add_flag("--answers", simulate.answers,
                   "With --packets: a RailCom cutout after each packet and what the list gives "
                   "after 'answer', on five channels: DCC, rails P and N, RailCom detector, ACK "
                   "sense (.sr or .bin)")
        ->needs(command->get_option("--packets"));
    // Both limits are allowed values. The needs form a chain: --rail-skew asks for --answers,
    // which asks for --packets, so the skew alone or without a list is refused while parsing.
    command
        ->add_option("--rail-skew", simulate.railSkewUs,
                     "With --answers: rail N's edges this many µs after rail P's (negative: "
                     "before), -20 to 20")
        ->check(CLI::Range(-20, 20))
        ->type_name("US")
        ->needs(command->get_option("--answers"));
    // SlowRailProblem reports as text what is wrong with the value, and nothing when it is fine.
    // The field keeps the text as typed, since check does not rewrite it.
    command
        ->add_option("--slow-rail", simulate.slowRail,
                     "With --answers: P:US or N:US, that rail's rising edges US µs late (0-20), "
                     "as a rail slow to reach the probe's threshold")
        ->check([](const std::string& text) { return SlowRailProblem(text); })
        ->type_name("RAIL:US")
        ->needs(command->get_option("--answers"));
    command->add_option("--samplerate", simulate.sampleRateHz, "Sample rate (default 1MHz)")
        ->transform(SampleRateText())
        ->type_name("TEXT");
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- view

CLI::App* AddView(CLI::App& app, ViewOptions& view, CommonOptions& common) {
    CLI::App* command = app.add_subcommand(
        "view", "Write a self-contained HTML page of a capture: trace, bubbles, markers, packets");
    command->footer(ViewExamples);
    // This has to be a reference. Options bound to a local copy would write to an object that is
    // gone once this function returns, and view.decode would never see the values.
    DecodeOptions& decode = view.decode;
    // Without the third argument one file is taken. A second one is left over after parsing and is
    // reported by UnknownArgument.
    AddInputOptions(*command, decode);
    CLI::Option* strict =
        command->add_flag("--strict", decode.strict, "Display strict timing errors");
    command
        ->add_option("--base", decode.base,
                     "Number base the page starts in: bin, dec, hex, ascii, asciihex")
        ->transform(DisplayBaseText())
        ->type_name("TEXT")
        ->default_str("hex");
    command
        ->add_option("--settings", decode.settingsText,
                     "The plug-in's settings text (as 'railsnoop info' prints it)")
        ->type_name("TEXT")
        ->excludes(strict);
    command->add_option("-o,--output", view.output,
                        "The page to write (default: the capture's name with .html)");
    // Both times are stored in seconds, whatever unit was typed: 2500ms for --to arrives as 2.5.
    command->add_option("--from", view.fromSeconds, "Show the capture from this time on, e.g. 1.5s")
        ->transform(DurationText())
        ->type_name("TIME");
    command->add_option("--to", view.toSeconds, "Show the capture up to this time, e.g. 2500ms")
        ->transform(DurationText())
        ->type_name("TIME");
    AddPacketOptions(*command, decode.packetReading);
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- info

CLI::App* AddInfo(CLI::App& app, CommonOptions& common) {
    // Has no options struct of its own: the path of the plug-in is all it takes from the command
    // line.
    CLI::App* command = app.add_subcommand("info", "Show what the plug-in offers the host");
    command->footer(InfoExamples);
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- monitor

CLI::App* AddMonitor(CLI::App& app, MonitorOptions& monitor, CommonOptions& common) {
    CLI::App* command = app.add_subcommand(
        "monitor", "A live screen of the layout: locos, accessories, CVs, refresh, faults, timing");
    command->footer(MonitorExamples);
    AddInputOptions(*command, monitor.input);
    // "max" reaches the field as a number too, since ParseSpeed turns each accepted form into one
    // and ExactText spells it without loss. The field needs no second form for it.
    command
        ->add_option("--speed", monitor.speed,
                     "A file's pace: 1x its own (default), 10x, or max (as fast as it reads)")
        ->transform(Reading([](const std::string& text) { return ExactText(ParseSpeed(text)); }))
        ->type_name("FACTOR");
    AddPacketOptions(*command, monitor.input.packetReading);
    AddPluginOption(*command, common);
    return command;
}

// ---------------------------------------------------------------- devices

CLI::App* AddDevices(CLI::App& app, DevicesOptions& devices) {
    // Takes no CommonOptions and gets no --plugin, because RunCommandLine answers this command
    // before it makes a plug-in host.
    CLI::App* command = app.add_subcommand("devices",
                                           "List the logic analyzers libsigrok finds, with their "
                                           "channels and sample rates");
    command->footer(DevicesExamples);
    command->add_option("--driver", devices.driver,
                        "Scan with this libsigrok driver only: DRIVER[:conn=...] (default: every "
                        "driver but demo)");
    return command;
}

// ---------------------------------------------------------------- mistakes

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The empty filter makes CLI11 return every subcommand defined, in the order added. Called
    // with no argument at all, get_subcommands would give only those already parsed, which is none
    // when CheckCommandWord runs.
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
}

std::string CommandList(const CLI::App& app) {
    std::string list;
    // The separator is put before each name except the first, which gives "decode, timing,
    // simulate" and so on with none left at the end.
    for (const std::string& name : CommandNames(app)) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// The first word names the command: a word that names none is refused with
// the nearest command (CLI11 alone would only say a command is missing).
void CheckCommandWord(const CLI::App& app, int argc, char** argv) {
    const std::vector<std::string> names = CommandNames(app);
    // Has to come before argv[1] is read: with argc 1 that entry is the null pointer, from which
    // no std::string can be made.
    if (argc < 2) {
        throw UserError("give a command: " + CommandList(app) + " (see 'railsnoop --help')");
    }
    const std::string word = argv[1];
    // These three are answered by CLI11 itself, so they go on to app.parse like a known command.
    if (word == "-h" || word == "--help" || word == "--version" ||
        std::find(names.begin(), names.end(), word) != names.end()) {
        return;
    }
    // An option in first place belongs to no command yet, as in "railsnoop --json decode". Looking
    // for the nearest command would give a misleading hint, so the message explains the order
    // instead.
    if (!word.empty() && word[0] == '-') {
        throw UserError("unknown option " + capture::QuotedText(word) +
                        "; options follow the command: " + CommandList(app) +
                        " (see 'railsnoop --help')");
    }
    // Nearest may find nothing close enough and returns an empty text; the hint is then left out
    // and the list of commands has to do.
    const std::string nearest = Nearest(word, names);
    throw UserError("unknown command " + capture::QuotedText(word) +
                    (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") +
                    " (the commands are " + CommandList(app) + "; see 'railsnoop --help')");
}

// An option the command does not have, named with the nearest it has.
std::string UnknownArgument(const CLI::App& app, const CLI::ExtrasError& error) {
    // Starts from the program itself and moves to the subcommand that was parsed, because the
    // words left over are stored with the command that could not place them.
    const CLI::App* command = &app;
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->parsed()) command = sub;
    }
    const std::vector<std::string> extras = command->remaining();
    const std::string name =
        command == &app ? std::string("railsnoop") : "railsnoop " + command->get_name();
    // With no word to point at, CLI11's own message is the best there is. The test also protects
    // the front() below, which needs at least one element.
    if (extras.empty()) {
        return std::string(error.what()) + " (see '" + name + " --help')";
    }
    const std::string& word = extras.front();
    // A word without a dash was meant as a file, so comparing it with option names would make no
    // sense.
    if (word.empty() || word[0] != '-') {
        return "unexpected " + capture::QuotedText(word) + " after '" + name +
               "': it takes one file at most (see '" + name + " --help')";
    }
    std::vector<std::string> options;
    // Only long names are collected, so a short one such as -o is never suggested. The file
    // positional has no long name and adds nothing.
    for (const CLI::Option* option : command->get_options()) {
        for (const std::string& longName : option->get_lnames()) options.push_back("--" + longName);
    }
    // Cuts off a value written into the word: "--chanel=data" is compared as "--chanel". Without
    // an equals sign find returns npos, and substr keeps the whole word.
    const std::string spelled = word.substr(0, word.find('='));
    const std::string nearest = Nearest(spelled, options);
    return "unknown option " + capture::QuotedText(spelled) + " for '" + name + "'" +
           (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") + " (see '" + name +
           " --help')";
}

// Several captures named: each decoded on its own (ManyCaptures).
int RunManyDecodes(const DecodeOptions& decode, const CommonOptions& common) {
    const ManyCaptures many{decode.inputs, decode, decode.json, PluginChoice{common.pluginPath}};
    // Holds the options given that name a single output file, which several captures would have to
    // share. They are passed by name to CheckManyCaptures before any capture is started.
    std::vector<std::string> given;
    if (!decode.exportPath.empty()) given.push_back("--export");
    if (!decode.packetsCsvPath.empty()) given.push_back("--packets-csv");
    CheckManyCaptures(many, given);
    return RunManyCaptures(many, [&decode](PluginHost& host, const DecodeOptions& input,
                                           std::ostream& out, std::unique_ptr<Output> also) {
        // Each call works on its own copy, since captures can be decoded side by side; the shared
        // decode is only read. From the input come the capture's name and whether to show
        // progress. The list is emptied, so RunDecode sees one capture. The Output is moved on,
        // and RunDecode owns it from then.
        DecodeOptions options = decode;
        options.input = input.input;
        options.inputs.clear();
        options.progress = input.progress;
        return RunDecode(host, options, out, std::move(also));
    });
}

// Does for timing what RunManyDecodes does for decode. Here the whole input block of the copy is
// replaced by the one handed in, while the report's own settings, such as json, stay as the user
// gave them.
int RunManyTimings(const TimingOptions& timing, const CommonOptions& common) {
    const ManyCaptures many{timing.input.inputs, timing.input, timing.json,
                            PluginChoice{common.pluginPath}};
    std::vector<std::string> given;
    if (!timing.plotPath.empty()) given.push_back("--plot");
    CheckManyCaptures(many, given);
    return RunManyCaptures(many, [&timing](PluginHost& host, const DecodeOptions& input,
                                           std::ostream& out, std::unique_ptr<Output> also) {
        TimingOptions options = timing;
        options.input = input;
        return RunTiming(host, options, out, std::move(also));
    });
}

int Fail(const std::string& message) {
    // Standard output is buffered and standard error is not. Without the flush the message could
    // appear ahead of results printed before it when both go to the same terminal.
    std::cout.flush();
    std::cerr << "railsnoop: " << capture::EscapedMessage(message) << "\n";
    return BadInputStatus;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app{
        "railsnoop: decode the DCC track signal of model railways with the Railsnoop "
        "analyzer plug-in",
        "railsnoop"};
    app.footer(MainExamples);
    app.set_version_flag("--version", std::string("railsnoop ") + RAILSNOOP_VERSION);
    // Exactly one command: none is an error, and so are two. The dispatch below relies on it when
    // it tests the commands one by one.
    app.require_subcommand(1);
    // CLI11 writes into these structs during app.parse and the commands read them afterwards, so
    // they have to stay in this frame and must not be moved or replaced in between.
    CommonOptions common;
    DecodeOptions decode;
    SimulateOptions simulate;
    TimingOptions timing;
    // The pointers belong to app and are kept to ask later which command was parsed.
    CLI::App* decodeCommand = AddDecode(app, decode, common);
    CLI::App* timingCommand = AddTiming(app, timing, common);
    CLI::App* simulateCommand = AddSimulate(app, simulate, common);
    ViewOptions view;
    CLI::App* viewCommand = AddView(app, view, common);
    AddInfo(app, common);
    MonitorOptions monitor;
    CLI::App* monitorCommand = AddMonitor(app, monitor, common);
    DevicesOptions devices;
    CLI::App* devicesCommand = AddDevices(app, devices);
    try {
        // Reads the names from app, so it can only run once all commands have been added.
        CheckCommandWord(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& error) {
        // ExtrasError derives from ParseError, so this handler has to stand first. After the
        // general one it would never be reached, and the nearest option would not be suggested.
        return Fail(UnknownArgument(app, error));
    } catch (const CLI::ParseError& error) {
        // CLI11 reports a request for help or the version as an exception as well, with exit code
        // 0. app.exit prints the text and returns that code.
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        // Takes what CLI11 refuses by itself: a missing -o for simulate, two options that exclude
        // each other, or a failed check such as --unitsize 9.
        return Fail(std::string(error.what()) + " (see 'railsnoop --help')");
    } catch (const UserError& error) {
        return Fail(error.what());  // a typed option's value
    }
    try {
        // Listing devices needs no plug-in.
        if (devicesCommand->parsed()) return RunDevices(devices, std::cout);
        // Several captures are given a PluginChoice, not a host; the callback receives a host with
        // each capture. So this branch comes before the single host is made.
        if (decodeCommand->parsed() && decode.inputs.size() > 1) {
            return RunManyDecodes(decode, common);
        }
        if (timingCommand->parsed() && timing.input.inputs.size() > 1) {
            return RunManyTimings(timing, common);
        }
        // Brings one named file into the field that view and monitor fill directly. With an empty
        // list the field stays as it was, which stands for no file named.
        if (decode.inputs.size() == 1) decode.input = decode.inputs.front();
        if (timing.input.inputs.size() == 1) timing.input.input = timing.input.inputs.front();
        // Made inside the try block, so a plug-in that cannot be loaded is reported by the
        // handlers below like other failures.
        PluginHost host(PluginChoice{common.pluginPath});
        if (decodeCommand->parsed()) return RunDecode(host, decode, std::cout);
        if (timingCommand->parsed()) return RunTiming(host, timing, std::cout);
        if (simulateCommand->parsed()) return RunSimulate(host, simulate);
        if (viewCommand->parsed()) return RunView(host, view, std::cout);
        if (monitorCommand->parsed()) return RunMonitor(host, monitor, std::cout);
        // No test is needed: one command was parsed, and each of the others has returned by now,
        // so it is info.
        return RunInfo(host, std::cout);
    } catch (const UserError& error) {
        return Fail(error.what());
    } catch (const std::bad_alloc&) {
        // Not damage, nor a failure of the program: more than memory holds.
        std::cerr << "railsnoop: out of memory: the input holds more than this machine can keep "
                     "for what was asked (a view keeps every frame, marker and packet of its "
                     "window); view a shorter window with --from and --to, or decode it, which "
                     "keeps nothing\n";
        return BadInputStatus;
    } catch (const Interrupted& error) {
        std::cerr << "railsnoop: " << error.what() << "\n";
        // A stop asked for by the user has a status of its own, so a script can tell it from bad
        // input.
        return InterruptedStatus;
    } catch (const capture::ReadStopped& error) {
        // Stopped before the first sample came: there is nothing to show.
        std::cerr << "railsnoop: " << capture::EscapedMessage(error.what())
                  << " before the decoding began; nothing was decoded\n";
        return InterruptedStatus;
    } catch (const hostside::HostError& error) {
        return Fail(error.what());
    } catch (const std::system_error& error) {
        // A thread that cannot start: the machine's limits, not the input.
        if (error.code() != std::errc::resource_unavailable_try_again) {
            // Only the try-again code means that a thread could not be started for lack of
            // resources. Other system errors, stream failures among them, get status 1 like an
            // unexpected failure.
            std::cerr << "railsnoop: unexpected failure: " << error.what() << "\n";
            return 1;
        }
        std::cerr << "railsnoop: could not start a thread (" << error.what()
                  << "): the memory or process limits are reached (ulimit -v, ulimit -u); free "
                     "system resources or raise the limits and start again\n";
        return BadInputStatus;
    } catch (const std::exception& error) {
        // The last handler, for what no other one names. It has to stay at the end, since
        // std::system_error and std::bad_alloc derive from std::exception and would be caught here
        // first.
        std::cerr << "railsnoop: unexpected failure: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace app
