// `railsnoop simulate`: writes the plug-in's simulated signal to a file that
// other tools open (.sr or .vcd), generating and writing it in increments.
#pragma once

#include "commands/Options.h"
#include "run/PluginHost.h"

namespace app {

int RunSimulate(PluginHost& host, const SimulateOptions& options);

}  // namespace app
