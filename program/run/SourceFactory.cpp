/*
 * Picks the reader for a run from the decode options and answers questions about the input before
 * it is read. A device comes before any input name, an empty input means the simulated signal, "-"
 * means standard input, and anything else is a path. The helpers sort inputs by these same cases,
 * so a new kind of input has to be added to each of them. FormatOf supplies the format wherever a
 * file or a stream is opened.
 */
#include "run/SourceFactory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "capture/FormatSniff.h"
#include "commands/UserError.h"
#include "device/DeviceModule.h"
#include "run/SimulatedSource.h"

namespace app {

// Tries --format, then the first bytes of standard input, then the file's extension. A format
// given by option is returned as it stands, without looking at the input.
std::string FormatOf(const DecodeOptions& options) {
    if (!options.format.empty()) {
        return options.format;
    }
    if (options.input == "-") {
        // A stream says what it is by its first bytes (kept for its reader).
        return capture::SniffStandardInput();
    }
    // With an error code the test does not throw: a path that cannot be examined goes on to the
    // extension.
    std::error_code error;
    if (std::filesystem::is_directory(options.input, error)) {
        throw UserError(options.input +
                        ": is a folder, not a capture; name a capture file in it (.sr, .vcd, "
                        ".csv or .bin)");
    }
    // The extension comes with its dot, so "run.bin" gives ".bin", then "bin", and is returned as
    // "raw". The comparison is exact: "SR" is not taken for "sr".
    std::string extension = std::filesystem::path(options.input).extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    for (const char* known : {"sr", "vcd", "csv", "raw", "bin"}) {
        if (extension == known) {
            return extension == "bin" ? "raw" : extension;
        }
    }
    throw UserError(options.input +
                    ": cannot tell the format from the name; give --format sr, "
                    "vcd, csv or raw");
}

std::string UnitSizeDoubt(const DecodeOptions& options) {
    // Samples of one byte fit a file of any length. The test for "-" stands before FormatOf, which
    // could otherwise sniff the stream.
    const unsigned unitSize = options.unitSize.value_or(1);
    if (options.input.empty() || options.input == "-" || unitSize == 1 ||
        FormatOf(options) != "raw") {
        return "";
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(options.input, error);
    // For 100001 bytes and a unit size of 2 one byte is left over, so the doubt is raised; 100000
    // bytes give none. A size that cannot be read raises none either.
    if (error || size % unitSize == 0) return "";
    return "; its " + std::to_string(size) + " bytes are no whole number of " +
           std::to_string(unitSize) + "-byte samples: is --unitsize " + std::to_string(unitSize) +
           " right?";
}

namespace {

// Standard input redirected from a file ends with it; a pipe or a terminal
// may not.
bool StandardInputIsFile() {
    struct stat status {};
    return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string EndlessInput(const DecodeOptions& options) {
    if (!options.device.empty()) {
        if (options.durationGiven) return "";
        return "a device without --duration is read until Ctrl-C; give --duration (e.g. "
               "--duration 10s)";
    }
    const std::string saveFirst =
        "save the stream to a file first (e.g. `cat > capture.bin`) and export from that file";
    if (options.input == "-") {
        if (StandardInputIsFile()) return "";
        return "standard input is a stream that ends only when its writer stops; " + saveFirst;
    }
    if (options.input.empty()) return "";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(options.input, error);
    // A status that cannot be read gives no warning here.
    if (error || std::filesystem::is_regular_file(status)) return "";
    return "it is no regular file (a FIFO or a device ends only when its writer stops); " +
           saveFirst;
}

// Differs from EndlessInput for a device: a given duration bounds the reading, but the samples may
// still come with pauses, so the answer stays true.
bool InputMayPause(const DecodeOptions& options) {
    if (!options.device.empty()) return true;
    if (options.input == "-") return !StandardInputIsFile();
    if (options.input.empty()) return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(options.input, error);
    return !error && !std::filesystem::is_regular_file(status);
}

// The order of the tests matters: the device branch returns first, so a keep path that gets past
// it belongs to a file, a stream or the simulator and is refused.
std::unique_ptr<capture::CaptureReader> OpenSource(const DecodeOptions& options,
                                                   hostside::AnalyzerSession& session) {
    // A rate or duration that was not given is passed on as 0.
    if (!options.device.empty()) {
        return device::OpenDeviceReader(device::DeviceRequest{
            options.device, options.sampleRateHz.value_or(0),
            options.durationGiven ? options.durationSeconds : 0.0, options.keepPath});
    }
    if (!options.keepPath.empty()) {
        throw UserError("-o " + options.keepPath +
                        ": keeping the samples is for a device's capture (--device); a file is "
                        "kept already");
    }
    if (options.input.empty()) {
        return std::make_unique<SimulatedSource>(session, options.durationSeconds);
    }
    return capture::OpenCaptureReader(options.input, FormatOf(options),
                                      options.unitSize.value_or(1));
}

std::function<std::unique_ptr<capture::CaptureReader>()> Reopener(const DecodeOptions& options) {
    if (options.input.empty() || options.input == "-" || !options.device.empty()) {
        return nullptr;
    }
    // A FIFO or a process substitution (<(zcat ...)) is gone once read, and
    // opened again it would wait for a writer that never comes.
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.input, error)) return nullptr;
    // Holds a copy of the options, because it may be called later and from another thread, as
    // SideChannel does. Each call works out the format again and opens a new reader.
    return [options] {
        return capture::OpenCaptureReader(options.input, FormatOf(options),
                                          options.unitSize.value_or(1));
    };
}

}  // namespace app
