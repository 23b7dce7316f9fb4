// Running the built program the way a user does, reading its JSON Lines, and
// the capture files the program tests hand it.
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "hostside/SimulatedCapture.h"
#include "support/ProgramStart.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------- running it

Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinBytes,
                   const std::function<void()>& childSetup) {
    RunOptions options;
    options.standardInput = stdinBytes;
    options.childSetup = childSetup;
    return RunCommand(ProgramArgv(args), options);
}

Outcome RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
    return RunCommand(ProgramArgv(args), options);
}

std::string ShellOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return out;
    }
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int ended = pclose(pipe);
    if (status != nullptr) *status = ended;
    return out;
}

Outcome RunCommand(const std::vector<std::string>& argv, const RunOptions& options) {
    ScratchDir io;
    std::string inPath = options.standardInputFile.string();
    if (inPath.empty()) {
        inPath = (io / "in").string();
        WriteFile(inPath, options.standardInput);
    }
    const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Outcome outcome;
    if (in < 0 || out < 0 || err < 0) {
        outcome.err = "cannot open " + inPath + " or the output files in " + io.Path().string();
        for (int fd : {in, out, err}) {
            if (fd >= 0) close(fd);
        }
        return outcome;
    }
    ChildStart start;
    start.argv = argv;
    start.in = in;
    start.out = out;
    start.err = err;
    start.environment = options.environment;
    start.setup = options.childSetup;
    const pid_t child = StartChild(start);
    for (int fd : {in, out, err}) close(fd);

    int raw = 0;
    if (options.hangGuard.count() == 0) {
        waitpid(child, &raw, 0);
    } else {
        // The program ends on its own, or the guard ends it; polled, as the
        // guard is only there so that a hang fails the test instead of the run.
        const auto deadline = std::chrono::steady_clock::now() + options.hangGuard;
        while (waitpid(child, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &raw, 0);
                outcome.timedOut = true;
                break;
            }
            usleep(5000);
        }
    }
    outcome.status = ShellStatus(raw);
    outcome.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    outcome.out = ReadFile(io / "out");
    outcome.err = ReadFile(io / "err");
    return outcome;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ------------------------------------------------------------ JSON Lines

// The text after `"key":` in a flat JSON object line, up to the next
// separator; empty when the key is not there.
std::string FieldText(const std::string& line, const std::string& key) {
    const std::string lead = "\"" + key + "\":";
    const std::size_t at = line.find(lead);
    if (at == std::string::npos) return "";
    const std::size_t begin = at + lead.size();
    return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

// The unsigned integer under key, if there is one.
std::optional<unsigned long long> Field(const std::string& line, const std::string& key) {
    const std::string text = FieldText(line, key);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

std::string KindOf(const std::string& line) {
    const std::string text = FieldText(line, "kind");
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
}

// Frames of a --json run, in the fields the decoder writes.
std::vector<FrameView> JsonFrames(const std::string& out) {
    static const std::map<std::string, U64> kinds{
        {"Preamble", 0}, {"Data", 1}, {"Checksum", 2}, {"Unknown", 3}};
    std::vector<FrameView> frames;
    for (const std::string& line : Lines(out)) {
        if (!Field(line, "frame")) continue;
        FrameView frame;
        frame.start = *Field(line, "start");
        frame.end = *Field(line, "end");
        frame.value = *Field(line, "value");
        frame.kind = kinds.at(KindOf(line));
        frame.flags = static_cast<U8>(*Field(line, "flags"));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<MarkerView> JsonMarkers(const std::string& out) {
    std::vector<MarkerView> markers;
    for (const std::string& line : Lines(out)) {
        if (auto type = Field(line, "marker")) {
            markers.push_back({*Field(line, "sample"), static_cast<MarkerType>(*type)});
        }
    }
    return markers;
}

// ------------------------------------------------------------ capture files

// The plug-in's simulated signal, cut at totalSamples, the way a capture of
// that length holds it.
std::shared_ptr<hostside::Capture> SimulatedCapture(U64 totalSamples, U32 rate) {
    auto session = NewSession();
    ConfigureSession(*session, false);
    return hostside::SimulatedCapture::Simulate(*session, rate, totalSamples);
}

// Level of every sample as raw bytes: bit `bit` of each unitSize-byte sample.
std::string RawSamples(const hostside::Capture& capture, unsigned unitSize, unsigned bit) {
    std::string bytes(capture.TotalSamples() * unitSize, '\0');
    bool level = capture.InitialLevel() == BitHigh;
    U64 next = 0;
    for (U64 sample = 0; sample < capture.TotalSamples(); ++sample) {
        while (next < capture.EdgeCount() && capture.Edge(next) == sample) {
            level = !level;
            ++next;
        }
        if (level) bytes[sample * unitSize + bit / 8] = static_cast<char>(1u << (bit % 8));
    }
    return bytes;
}

// A CSV of transitions: time in seconds, then one column per channel.
std::string CsvTransitions(const hostside::Capture& capture) {
    std::ostringstream csv;
    csv.precision(9);
    csv << std::fixed << "time,DCC\n";
    bool level = capture.InitialLevel() == BitHigh;
    csv << 0.0 << "," << level << "\n";
    const double rate = capture.SampleRate();
    for (U64 i = 0; i < capture.EdgeCount(); ++i) {
        level = !level;
        csv << capture.Edge(i) / rate << "," << level << "\n";
    }
    csv << (capture.TotalSamples() - 1) / rate << "," << level << "\n";
    return csv.str();
}

// A zip holding the named entries, for sigrok sessions good and bad.
void WriteZip(const fs::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string Metadata(const std::string& rate, unsigned unitSize, const std::string& probe) {
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=1\n" +
           (rate.empty() ? std::string() : "samplerate=" + rate + "\n") +
           "total analog=0\nprobe1=" + probe + "\nunitsize=" + std::to_string(unitSize) + "\n";
}

// One packet 0x37 0x74 0x43 with a 14-bit preamble, then one whose checksum
// is wrong (0x03 0x3F 0x3D): both at 1 MHz from a high line at sample 0.
DccSignal ShortSignal() {
    return DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}).Packet(14, {0x03, 0x3F, 0x3D});
}
