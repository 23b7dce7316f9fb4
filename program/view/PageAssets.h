// The page's skeleton, style and script, built into the program from
// view/page/ (see EmbedAssets.cmake).
#pragma once

#include <string_view>

namespace view::assets {

extern const std::string_view PageHtml;
extern const std::string_view PageCss;
extern const std::string_view PageJs;

}  // namespace view::assets
