// A command's run: the plan made once from its options and the source, the
// outputs it chose for that plan, and one pass that feeds them all.
#pragma once

#include <functional>
#include <memory>

#include "commands/Options.h"
#include "output/Outputs.h"
#include "run/PluginHost.h"
#include "run/RunPlan.h"

namespace app {

// Makes the command's outputs once the rate and the reader are known and
// before any channel is searched (an output may refuse the plan: an export
// below the plug-in's rate), throwing UserError to refuse it. It may put
// another source in front of the plan's (a file played at its own pace).
using OutputChoice = std::function<void(RunPlan& plan, Outputs& outputs)>;

// Returns the program's exit status: 0, BadInputStatus for a damaged
// capture, InterruptedStatus after a signal.
int Run(PluginHost& host, const DecodeOptions& options, const OutputChoice& choose);

}  // namespace app
