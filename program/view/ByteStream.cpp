/*
 * Appends numbers and texts to one buffer.
 */
#include "view/ByteStream.h"

namespace view {

// 300 becomes 0xAC 0x02; 0 still takes one byte.
void ByteStream::Number(std::uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<char>(value));
}

void ByteStream::Text(std::string_view text) {
    Number(text.size());
    bytes.append(text);
}

}  // namespace view
