// `railsnoop monitor`: the live screen over a file (played at its own pace,
// or faster), standard input or a device (followed as it comes).
#pragma once

#include <optional>
#include <ostream>

#include "commands/Options.h"
#include "run/PluginHost.h"

namespace app {

struct MonitorOptions {
    DecodeOptions input;
    // Signal time to wall time for a file: 10 plays ten times as fast; 0 as
    // fast as it reads. None: 1.
    std::optional<double> speed;
};

// "10x", "2.5", "max" -> the factor (max: 0); throws UserError otherwise.
double ParseSpeed(const std::string& text);

int RunMonitor(PluginHost& host, const MonitorOptions& options, std::ostream& out);

}  // namespace app
