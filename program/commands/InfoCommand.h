// `railsnoop info`: what the host shows of the plug-in before any capture.
#pragma once

#include <ostream>

#include "run/PluginHost.h"

namespace app {

int RunInfo(PluginHost& host, std::ostream& out);

}  // namespace app
