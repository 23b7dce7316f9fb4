// `railsnoop decode` of a capture below the plug-in's minimum sample rate:
// the coarse reader reads its packets straight from the edges, in the pass
// that reads the file; the plug-in does not run, so there are no frames and
// no markers. The packets are read for their meaning and filtered as in any
// run, and shown as --packets lines (the table has no frames to show) or as
// JSON packet objects.
#pragma once

#include <ostream>

#include "commands/DecodeCommand.h"
#include "commands/Options.h"
#include "capture/CaptureReader.h"

namespace app {

// The source's rate is rateHz, below pluginMinimumHz and at least the coarse
// reader's minimum. Says so on standard error and in the summary. With an
// extension (`railsnoop timing`) the extension reports instead of the
// writers.
int RunCoarseDecode(const DecodeOptions& options, capture::CaptureReader& source, U32 rateHz,
                    U32 pluginMinimumHz, std::ostream& out, PassExtension* extension);

}  // namespace app
