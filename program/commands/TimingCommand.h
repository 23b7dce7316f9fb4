// `railsnoop timing`: one decoding pass over a capture with the timing
// measured from the same edges, reported as text or JSON, and drawn to an SVG
// file when asked.
#pragma once

#include <memory>
#include <ostream>

#include "commands/Options.h"
#include "output/Output.h"
#include "run/PluginHost.h"

namespace app {

// also: one more output of the run (the totals of several captures), or none.
int RunTiming(PluginHost& host, const TimingOptions& options, std::ostream& out,
              std::unique_ptr<Output> also = nullptr);

}  // namespace app
