// JSON text written a piece at a time into a buffer on the stack and appended
// to its string in whole stretches (when the buffer fills, and at the end): a
// key, a number or a word costs a copy of its characters, not a call into the
// string for each (the small pieces are always inlined: a call each was most of
// their cost). One object of a packet, a frame or a marker usually goes out in
// one append.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "packets/DecimalDigits.h"

namespace packets {

class JsonText {
public:
    explicit JsonText(std::string& out) : out(out) {}
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;
    ~JsonText() { Spill(); }

    [[gnu::always_inline]] void Char(char c) {
        Room(1);
        *at++ = c;
    }
    [[gnu::always_inline]] void Raw(std::string_view text) {
        if (text.size() > Free()) {
            Spill();
            if (text.size() > Capacity) {
                out.append(text);
                return;
            }
        }
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    [[gnu::always_inline]] void Integer(std::int64_t value) {
        Room(MaxDigits + 1);
        if (value < 0) *at++ = '-';
        // The magnitude taken in unsigned arithmetic, where the lowest value has one.
        const auto magnitude = static_cast<std::uint64_t>(value);
        at = WriteDecimal(at, value < 0 ? 0 - magnitude : magnitude);
    }
    [[gnu::always_inline]] void Unsigned(std::uint64_t value) {
        Room(MaxDigits);
        at = WriteDecimal(at, value);
    }
    // What printf's %.6g writes, without its format parsing and locale.
    void Shortest6(double value) {
        Room(32);
        at = std::to_chars(at, at + 32, value, std::chars_format::general, 6).ptr;
    }
    // A key of our own (letters and digits: nothing to escape), after a comma
    // unless it opens its object.
    [[gnu::always_inline]] void Key(std::string_view key) {
        const char last = Last();
        if (last != '\0' && last != '{' && last != '[') Char(',');
        Char('"');
        Raw(key);
        Raw("\":");
    }
    // Our own ASCII text as a JSON string: only a quote or a backslash could
    // need escaping. A text that fits escaped is copied eight bytes at a time
    // while none of the eight needs it; a longer one goes in stretches.
    void String(std::string_view text) {
        if (text.size() > (Capacity - 2) / 2) return LongString(text);
        Room(2 * text.size() + 2);
        *at++ = '"';
        const char* c = text.data();
        const char* const end = c + text.size();
        for (; end - c >= 8; c += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, c, 8);
            if (HasByte(eight, '"') || HasByte(eight, '\\')) break;
            std::memcpy(at, &eight, 8);
            at += 8;
        }
        for (; c < end; ++c) {
            if (*c == '"' || *c == '\\') *at++ = '\\';
            *at++ = *c;
        }
        *at++ = '"';
    }

    // Any bytes as a JSON string: the usual escapes, and control bytes and
    // bytes above ASCII (the plug-in's texts are not UTF-8) as the character
    // of that number.
    void Escaped(std::string_view text) {
        if (text.size() > (Capacity - 2) / 6) return LongEscaped(text);
        Room(6 * text.size() + 2);  // room for the longest escape of every byte
        *at++ = '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (NeedsEscape[byte]) {
                Escape(byte);
            } else {
                *at++ = c;
            }
        }
        *at++ = '"';
    }

private:
    static constexpr std::size_t Capacity = 512;
    // Control bytes, the quote, the backslash and every byte from DEL up.
    static constexpr std::array<bool, 256> NeedsEscape = [] {
        std::array<bool, 256> needs{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            needs[byte] = byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\';
        }
        return needs;
    }();
    static constexpr std::size_t MaxDigits = 20;

    [[gnu::always_inline]] std::size_t Free() const {
        return static_cast<std::size_t>(buffer + Capacity - at);
    }
    [[gnu::always_inline]] void Room(std::size_t size) {
        if (size > Free()) Spill();
    }
    void Spill() {
        out.append(buffer, static_cast<std::size_t>(at - buffer));
        at = buffer;
    }
    // Whether any of the eight bytes is byte.
    [[gnu::always_inline]] static bool HasByte(std::uint64_t eight, char byte) {
        constexpr std::uint64_t Ones = 0x0101010101010101;
        const std::uint64_t zeroWhereEqual = eight ^ (Ones * static_cast<unsigned char>(byte));
        return ((zeroWhereEqual - Ones) & ~zeroWhereEqual & (Ones << 7)) != 0;
    }
    // The stretches between the bytes to escape appended whole.
    void LongString(std::string_view text) {
        Char('"');
        const char* run = text.data();
        const char* const end = text.data() + text.size();
        for (const char* c = run; c < end; ++c) {
            if (*c != '"' && *c != '\\') continue;
            Raw(std::string_view(run, static_cast<std::size_t>(c - run)));
            Char('\\');
            run = c;  // the quote or backslash itself starts the next stretch
        }
        Raw(std::string_view(run, static_cast<std::size_t>(end - run)));
        Char('"');
    }
    void LongEscaped(std::string_view text) {
        Char('"');
        const char* run = text.data();
        const char* const end = text.data() + text.size();
        for (const char* c = run; c < end; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (!NeedsEscape[byte]) continue;
            Raw(std::string_view(run, static_cast<std::size_t>(c - run)));
            run = c + 1;
            Escape(byte);
        }
        Raw(std::string_view(run, static_cast<std::size_t>(end - run)));
        Char('"');
    }
    void Escape(unsigned char byte) {
        switch (byte) {
            case '"':
                return Raw("\\\"");
            case '\\':
                return Raw("\\\\");
            case '\n':
                return Raw("\\n");
            case '\r':
                return Raw("\\r");
            case '\t':
                return Raw("\\t");
            default: {
                static constexpr char Hex[] = "0123456789abcdef";
                Room(6);
                std::memcpy(at, "\\u00", 4);
                at[4] = Hex[byte >> 4];
                at[5] = Hex[byte & 0xF];
                at += 6;
            }
        }
    }
    // The last character written, '\0' before any.
    [[gnu::always_inline]] char Last() const {
        if (at != buffer) return at[-1];
        return out.empty() ? '\0' : out.back();
    }

    std::string& out;
    char buffer[Capacity];
    char* at = buffer;
};

}  // namespace packets
