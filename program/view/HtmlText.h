// Text made safe to stand in HTML, between tags or in an attribute.
#pragma once

#include <string>
#include <string_view>

namespace view {

std::string HtmlText(std::string_view text);

}  // namespace view
