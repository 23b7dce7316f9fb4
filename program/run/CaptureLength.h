// How long a capture that is still being read will be, for progress and for
// the summary of an interrupted run.
#pragma once

#include "capture/CaptureReader.h"
#include "hostside/Capture.h"

namespace app {

// The length in samples as well as it can be told now (from any thread):
// exact where the input states it or has been read to its end, estimated from
// the bytes read for text formats, 0 when it cannot be told (standard input).
U64 ExpectedLength(const capture::CaptureReader& source, const hostside::Capture& capture);

}  // namespace app
