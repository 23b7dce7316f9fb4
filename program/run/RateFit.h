// Which sample rate a capture's edges fit as DCC, for a capture that gave no
// packet at the rate it was read at: the widths of its first edges in
// samples, read as microseconds at each usual sample rate, against the
// half-bits a decoder accepts.
#pragma once

#include <functional>
#include <memory>

#include "analyzer/AnalyzerTypes.h"
#include "capture/CaptureReader.h"

namespace app {

// The usual rate at which the channel's widths are DCC half-bits (ones and
// zeros, nearly all of them), 0 when none fits or when rateHz itself does.
// Reads the fresh reader's first edges only.
U32 RateTheWidthsFit(capture::CaptureReader& reader, unsigned channel, U32 rateHz);
// The same of the input reopen opens afresh; 0 when there is no reopening it
// (standard input, the simulated signal) or it cannot be opened again.
U32 RateTheWidthsFit(const std::function<std::unique_ptr<capture::CaptureReader>()>& reopen,
                     unsigned channel, U32 rateHz);

}  // namespace app
