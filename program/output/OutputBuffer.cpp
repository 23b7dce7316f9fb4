/*
 * Gathers text in one string that is written to the stream and emptied, its room reused for the
 * next piece.
 */
#include "output/OutputBuffer.h"

#include <charconv>

namespace app {

OutputBuffer::OutputBuffer(std::ostream& stream) : out(stream) {
    text.reserve(PieceBytes + 1024);
}

void OutputBuffer::AppendNumber(U64 value) {
    // The largest 64-bit value has 20 digits, so to_chars always has room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void OutputBuffer::AppendPadded(std::string_view piece, std::size_t width, bool left) {
    // A piece wider than the column is kept whole, without padding.
    const std::size_t pad = piece.size() < width ? width - piece.size() : 0;
    if (!left) text.append(pad, ' ');
    text.append(piece);
    if (left) text.append(pad, ' ');
}

void OutputBuffer::Write() {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

void OutputBuffer::Flush() {
    Write();
    out.flush();
}

}  // namespace app
