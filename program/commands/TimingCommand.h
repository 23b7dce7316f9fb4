// `railsnoop timing`: one decoding pass over a capture with the timing
// measured from the same edges, reported as text or JSON, and drawn to an SVG
// file when asked.
#pragma once

#include <ostream>

#include "commands/Options.h"
#include "run/PluginHost.h"

namespace app {

int RunTiming(PluginHost& host, const TimingOptions& options, std::ostream& out);

}  // namespace app
