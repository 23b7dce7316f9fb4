// `railsnoop decode`: runs the plug-in over a capture and shows its results.
#pragma once

#include <ostream>

#include "app/Options.h"
#include "app/PluginHost.h"

namespace app {

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out);

}  // namespace app
