/*
 * Packs each three bytes into a 24-bit group and writes it as four characters of six bits, then
 * pads a remainder of one or two bytes with "=".
 */
#include "view/Base64.h"

#include <cstdint>

namespace view {

std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Through uint8_t first: a negative char would otherwise spread its sign over the whole
        // group.
        const std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                    std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                                    std::uint8_t(bytes[i + 2]);
        out += Alphabet[group >> 18];
        out += Alphabet[(group >> 12) & 63];
        out += Alphabet[(group >> 6) & 63];
        out += Alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Absent bytes count as zero bits: "M" gives "TQ==", "Ma" gives "TWE=".
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += Alphabet[group >> 18];
        out += Alphabet[(group >> 12) & 63];
        out += rest == 2 ? Alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace view
