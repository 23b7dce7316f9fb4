/*
 * Turns the decode options into a capture reader: the simulated signal when no input is named,
 * otherwise a file or standard input in the format that FormatOf settles.
 */
#include "app/SourceFactory.h"

#include <filesystem>

#include "app/SimulatedSource.h"
#include "app/UserError.h"

namespace app {

std::string FormatOf(const DecodeOptions& options) {
    // An explicit format wins over the name and is passed on unchecked.
    if (!options.format.empty()) {
        return options.format;
    }
    if (options.input == "-") {
        return "raw";
    }
    std::string extension = std::filesystem::path(options.input).extension().string();
    if (!extension.empty()) {
        // extension() keeps the dot, so ".vcd" becomes "vcd"; the comparison below is
        // case-sensitive, so "VCD" is refused.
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

std::unique_ptr<capture::CaptureReader> OpenSource(const DecodeOptions& options,
                                                   hostside::AnalyzerSession& session) {
    if (options.input.empty()) {
        return std::make_unique<SimulatedSource>(session, options.durationSeconds);
    }
    return capture::OpenCaptureReader(options.input, FormatOf(options),
                                      options.unitSize.value_or(1));
}

std::function<std::unique_ptr<capture::CaptureReader>()> Reopener(const DecodeOptions& options) {
    // Standard input cannot be read twice, so the result is an empty function here; test it before
    // calling.
    if (options.input.empty() || options.input == "-") {
        return nullptr;
    }
    // Options are captured by copy, so the function may outlive the caller's; a format error is
    // thrown when it is called.
    return [options] {
        return capture::OpenCaptureReader(options.input, FormatOf(options),
                                          options.unitSize.value_or(1));
    };
}

}  // namespace app
