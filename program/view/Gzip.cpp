/*
 * Compresses the whole input with a single deflate call into a buffer sized for the worst case,
 * then cuts the buffer to the bytes written.
 */
#include "view/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace view {

std::string Gzip(std::string_view bytes) {
    z_stream stream{};
    // 15 window bits, +16 for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("cannot start compressing the page's data");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    // Ends the stream before the status is looked at, so zlib's state is freed when compression
    // fails too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("cannot compress the page's data");
    }
    out.resize(written);
    return out;
}

}  // namespace view
