// Base64 (the standard alphabet, padded): binary data as text inside a page.
#pragma once

#include <string>
#include <string_view>

namespace view {

std::string Base64(std::string_view bytes);

}  // namespace view
