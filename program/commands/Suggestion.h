// The nearest word to a mistyped one, for "did you mean" in messages.
#pragma once

#include <string>
#include <vector>

namespace app {

// The candidate fewest edits away (letters added, dropped, changed or two
// swapped), when it is close enough to be what was meant; else empty.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace app
