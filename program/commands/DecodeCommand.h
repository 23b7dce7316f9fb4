// `railsnoop decode`: reads a capture's packets and shows them: the table of
// the plug-in's frames, packet lines or JSON Lines, and beside them, when
// asked, a packet CSV and the plug-in's export.
#pragma once

#include <ostream>

#include "commands/Options.h"
#include "run/PluginHost.h"

namespace app {

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out);

}  // namespace app
