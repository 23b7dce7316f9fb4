// Chooses the capture source for `railsnoop decode`: a file by its format,
// standard input, or the plug-in's simulated signal when no file is named.
#pragma once

#include <functional>
#include <memory>

#include "capture/CaptureReader.h"
#include "commands/Options.h"
#include "hostside/AnalyzerSession.h"

namespace app {

std::unique_ptr<capture::CaptureReader> OpenSource(const DecodeOptions& options,
                                                   hostside::AnalyzerSession& session);

// Opens the same file again, for a second look at it; null when the input
// cannot be read twice (standard input, a FIFO, the simulated signal).
std::function<std::unique_ptr<capture::CaptureReader>()> Reopener(const DecodeOptions& options);

// Why the input may never end, with what to do ("" when it ends): standard
// input or a FIFO end only when their writer stops, and a device without
// --duration is read until Ctrl-C.
std::string EndlessInput(const DecodeOptions& options);

// The input comes as its writer sends it, and may pause: a device, or
// standard input or a named file that is no regular file (a pipe, a FIFO).
bool InputMayPause(const DecodeOptions& options);

// For raw files whose length is no whole number of samples: why the
// channels may show no signal ("; its 100000 bytes ..."); else empty.
std::string UnitSizeDoubt(const DecodeOptions& options);

// "sr", "vcd", "csv" or "raw" from --format or the file's extension; throws
// UserError when neither says.
std::string FormatOf(const DecodeOptions& options);

}  // namespace app
