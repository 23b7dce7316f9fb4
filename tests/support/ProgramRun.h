// Running the built program the way a user does, reading its JSON Lines, and
// the capture files the program tests hand it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostside/Capture.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"
#include "support/ScratchDir.h"

// ---------------------------------------------------------------- running it

struct Outcome {
    int status = -1;  // the exit status, or 128 + n for a program ended by signal n
    int signal = 0;   // n when a signal ended it
    bool timedOut = false;  // the hang guard ended it
    std::string out;
    std::string err;
};

struct RunOptions {
    // Standard input: these bytes (empty input when none), or this file.
    std::string standardInput;
    std::filesystem::path standardInputFile;
    // NAME=value entries for the program's environment.
    std::vector<std::string> environment;
    // Runs in the child just before the program starts.
    std::function<void()> childSetup;
    // A program still running after this long is killed and the outcome says
    // timedOut; zero: no guard.
    std::chrono::milliseconds hangGuard{0};
};

// Runs the program with args to its end; standard output and error are
// captured through files.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinBytes = "",
                   const std::function<void()>& childSetup = {});
Outcome RunProgram(const std::vector<std::string>& args, const RunOptions& options);
// The same for any command: argv[0] is the path of what is run.
Outcome RunCommand(const std::vector<std::string>& argv, const RunOptions& options);
// What a shell command line (pipes, other tools) prints on standard output,
// and its status as pclose gives it when status is not null.
std::string ShellOutput(const std::string& command, int* status = nullptr);

std::vector<std::string> Lines(const std::string& text);

// ------------------------------------------------------------ JSON Lines

// The text after `"key":` in a flat JSON object line, up to the next
// separator; empty when the key is not there.
std::string FieldText(const std::string& line, const std::string& key);
// The unsigned integer under key, if there is one.
std::optional<unsigned long long> Field(const std::string& line, const std::string& key);
std::string KindOf(const std::string& line);
// Frames of a --json run, in the fields the decoder writes.
std::vector<FrameView> JsonFrames(const std::string& out);
std::vector<MarkerView> JsonMarkers(const std::string& out);

// ------------------------------------------------------------ capture files

// The plug-in's simulated signal, cut at totalSamples, the way a capture of
// that length holds it.
std::shared_ptr<hostside::Capture> SimulatedCapture(U64 totalSamples, U32 rate);
// Level of every sample as raw bytes: bit `bit` of each unitSize-byte sample.
std::string RawSamples(const hostside::Capture& capture, unsigned unitSize = 1, unsigned bit = 0);
// A CSV of transitions: time in seconds, then one column per channel.
std::string CsvTransitions(const hostside::Capture& capture);
// A zip holding the named entries, for sigrok sessions good and bad.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);
// A session's metadata entry with one probe; no samplerate line when rate is empty.
std::string Metadata(const std::string& rate, unsigned unitSize = 1,
                     const std::string& probe = "DCC");
// One packet 0x37 0x74 0x43 with a 14-bit preamble, then one whose checksum
// is wrong (0x03 0x3F 0x3D): both at 1 MHz from a high line at sample 0.
DccSignal ShortSignal();
