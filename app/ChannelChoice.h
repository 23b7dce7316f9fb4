// Picks the capture channel that carries the DCC signal.
#pragma once

#include <string>
#include <vector>

namespace app {

// By name, or by index when the text is a number; with no text the only
// channel, else the first. Throws UserError listing the channels there are.
unsigned ChooseChannel(const std::vector<std::string>& names, const std::string& wanted,
                       const std::string& sourceName);

}  // namespace app
