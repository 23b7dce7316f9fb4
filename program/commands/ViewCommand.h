// `railsnoop view`: decodes a capture and writes one self-contained HTML page
// of it: the trace, the plug-in's bubbles and markers, the packets.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "commands/Options.h"
#include "run/PluginHost.h"

namespace app {

struct ViewOptions {
    DecodeOptions decode;  // the input, its channel and rate, the settings, the base
    std::string output;    // empty: NAME.html next to the capture
    std::optional<double> fromSeconds;
    std::optional<double> toSeconds;
};

int RunView(PluginHost& host, const ViewOptions& options, std::ostream& out);

// Where the page goes when -o is not given.
std::string DefaultViewPath(const std::string& input);

}  // namespace app
