// `railsnoop simulate -o FILE --packets LIST`: a command station sending the
// listed packets at nominal timing, written as .sr, .vcd or raw samples.
#pragma once

#include "commands/Options.h"

namespace app {

int RunSimulatePackets(const SimulateOptions& options);

}  // namespace app
