// Gzip compression of a whole buffer: the format a browser's own
// DecompressionStream unpacks, so a page needs no unpacking code of its own.
#pragma once

#include <string>
#include <string_view>

namespace view {

// Throws std::runtime_error when zlib fails (out of memory).
std::string Gzip(std::string_view bytes);

}  // namespace view
