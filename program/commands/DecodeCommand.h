// `railsnoop decode`: reads a capture's packets and shows them: the table of
// the plug-in's frames, packet lines or JSON Lines, and beside them, when
// asked, a packet CSV and the plug-in's export.
#pragma once

#include <memory>
#include <ostream>

#include "commands/Options.h"
#include "output/Output.h"
#include "run/PluginHost.h"

namespace app {

// also: one more output of the run (the totals of several captures), or none.
int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out,
              std::unique_ptr<Output> also = nullptr);

}  // namespace app
