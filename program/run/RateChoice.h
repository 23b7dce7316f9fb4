// The sample rate a decoding run reads a capture at, and which reader that
// rate calls for: the plug-in from its minimum rate up, the coarse reader
// below it down to coarse::MinimumRateHz, nothing below that.
#pragma once

#include <ostream>
#include <string>

#include "commands/Options.h"
#include "capture/CaptureReader.h"

namespace app {

// --samplerate, else the rate the capture states; throws UserError when
// neither gives one.
U32 RunRate(const DecodeOptions& options, const capture::CaptureReader& source);

// Warns when --samplerate contradicts the rate the capture states: every
// time and width is then read at the rate given.
void WarnOfRateOverride(const DecodeOptions& options, const capture::CaptureReader& source,
                        std::ostream& warnings);

// True below the plug-in's minimum; throws UserError, naming the rate needed,
// below the coarse reader's.
bool ReadsCoarse(U32 rateHz, U32 pluginMinimumHz, const std::string& sourceName);

// "50 kHz is below the plug-in's 1 MHz: packets read by the coarse reader
// (resolution 20 µs); bit timing not judged"
std::string CoarseNotice(U32 rateHz, U32 pluginMinimumHz);

}  // namespace app
