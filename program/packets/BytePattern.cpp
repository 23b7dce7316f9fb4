/*
 * Turns text such as 'E? 03' into a value and a mask for each byte, then compares a packet's first
 * bytes with them. Parse leaves a value's bits zero wherever its mask is zero, and Matches relies
 * on that, since it masks only the packet's side.
 */
#include "packets/BytePattern.h"

namespace packets {

namespace {

// A hex digit's value, 16 for '?', or -1.
int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c == '?' ? 16 : -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

// Any run of separators counts as one, so stray commas are no error. On false, pattern may still
// hold the words before the bad one; use it only after true.
bool BytePattern::Parse(std::string_view text, BytePattern& pattern, std::string& error) {
    pattern = BytePattern{};
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (word.size() != 2 || Digit(word[0]) < 0 || Digit(word[1]) < 0) {
            error =
                "'" + std::string(word) +
                "' is not a byte; write two hex digits a byte, ? for any digit, e.g. 'E? ?? 03'";
            return false;
        }
        if (pattern.count == Packet::MaxBytes) {
            error = "more bytes than a packet keeps (" + std::to_string(Packet::MaxBytes) + ")";
            return false;
        }
        std::uint8_t value = 0, mask = 0;
        for (char c : word) {
            const int digit = Digit(c);
            value = static_cast<std::uint8_t>(value << 4 | (digit == 16 ? 0 : digit));
            mask = static_cast<std::uint8_t>(mask << 4 | (digit == 16 ? 0 : 0x0F));
        }
        pattern.values[pattern.count] = value;
        pattern.masks[pattern.count] = mask;
        ++pattern.count;
        i = end;
    }
    if (pattern.count == 0) {
        error = "no bytes to look for; write two hex digits a byte, e.g. 'E? ?? 03'";
        return false;
    }
    return true;
}

// A prefix match: a longer packet passes whatever follows, a shorter one fails before any byte is
// read past its end.
bool BytePattern::Matches(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if ((bytes[i] & masks[i]) != values[i]) return false;
    }
    return true;
}

}  // namespace packets
