#include "app/SourceFactory.h"

#include <cmath>
#include <filesystem>

#include "app/FileSource.h"
#include "app/SimulatedSource.h"
#include "app/UserError.h"

namespace app {

std::string FormatOf(const DecodeOptions& options) {
    if (!options.format.empty()) {
        return options.format;
    }
    if (options.input == "-") {
        return "raw";
    }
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

std::unique_ptr<CaptureSource> OpenSource(const DecodeOptions& options,
                                          hostside::AnalyzerSession& session) {
    if (options.input.empty()) {
        const U32 rate = options.sampleRateHz.value_or(1000000);
        const U64 samples = static_cast<U64>(std::llround(options.durationSeconds * rate));
        return std::make_unique<SimulatedSource>(session, samples, rate);
    }
    return std::make_unique<FileSource>(
        capture::OpenCaptureReader(options.input, FormatOf(options), options.unitSize.value_or(1)));
}

}  // namespace app
