// Running the built program the way a user does, reading its JSON Lines, and
// the capture files the program tests hand it.
#pragma once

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

// ---------------------------------------------------------------- running it

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A scratch folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

// Runs the program with args; standard input from stdinBytes (empty input when
// none), standard output and error captured through files.
// childSetup runs in the child just before the program starts.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinBytes = "",
                   const std::function<void()>& childSetup = {});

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
