#include "capture/QuotedText.h"

namespace capture {
namespace {

// Length of the valid UTF-8 sequence of a printable character at text[at], or
// 0 for a control byte, a C1 control or a byte that starts no valid sequence.
std::size_t PrintableLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte: no overlong or surrogate form
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    // U+0080..U+009F are controls too (0x9B starts a terminal sequence).
    if (lead == 0xC2 && byte(at + 1) <= 0x9F) return 0;
    return length;
}

std::string Escape(std::string_view text, std::size_t limit) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (characters >= limit) {
            out += "...";
            break;
        }
        const std::size_t length = PrintableLength(text, at);
        if (length > 0) {
            out.append(text, at, length);
            at += length;
            ++characters;
            continue;
        }
        const auto value = static_cast<unsigned char>(text[at++]);
        out += "\\x";
        out += Hex[value >> 4];
        out += Hex[value & 0xF];
        characters += 4;
    }
    return out;
}

}  // namespace

std::string EscapedText(std::string_view fileText, std::size_t limit) {
    return Escape(fileText, limit);
}

std::string QuotedText(std::string_view fileText) {
    return "'" + Escape(fileText, QuotedTextLimit) + "'";
}

std::string EscapedMessage(std::string_view message) {
    return Escape(message, std::string_view::npos);
}

}  // namespace capture
