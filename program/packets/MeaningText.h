// The short texts of a meaning, for people: who the packet is for ("loco 3",
// "accessory 140") and what it says ("speed 28/126 forward", "F0 on, F1-F4
// off"). Written into a buffer of its own: no allocation for any usual text,
// as cheap as the reading; a longer one (many faults, a long packet) moves to
// the heap whole, never cut.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "packets/Meaning.h"

namespace packets {

class ShortText {
public:
    static constexpr std::size_t Capacity = 200;  // held in place; a longer text on the heap

    ShortText() = default;
    ShortText(const ShortText& other) { *this = other; }
    ShortText& operator=(const ShortText& other);
    // A move takes the set characters only: the rest of the buffer is unset.
    ShortText(ShortText&& other) noexcept { *this = std::move(other); }
    ShortText& operator=(ShortText&& other) noexcept {
        if (this == &other) return *this;
        std::copy_n(other.chars.data(), other.length, chars.data());
        length = other.length;
        longer = std::move(other.longer);
        return *this;
    }

    std::string_view View() const {
        return longer ? std::string_view(*longer) : std::string_view(chars.data(), length);
    }
    bool Empty() const { return Length() == 0; }

    ShortText& Add(std::string_view text) {
        if (!longer && text.size() <= Capacity - length) {
            std::copy_n(text.data(), text.size(), chars.data() + length);
            length += text.size();
            return *this;
        }
        return AddToLonger(text);
    }
    ShortText& Add(char c) { return Add(std::string_view(&c, 1)); }
    ShortText& Number(std::int64_t value);
    ShortText& Hex(std::uint8_t byte);  // two digits, upper case
    std::size_t Length() const { return longer ? longer->size() : length; }
    void CutTo(std::size_t size);

private:
    // Past the buffer: the text moves to the heap, whole.
    ShortText& AddToLonger(std::string_view text);

    std::array<char, Capacity> chars;  // only the first length are set
    std::size_t length = 0;
    std::unique_ptr<std::string> longer;  // the text, once it outgrew chars
};

ShortText WhoText(const Meaning& meaning);
ShortText WhatText(const Meaning& meaning, std::span<const std::uint8_t> data);
void AddWhat(ShortText& text, const Meaning& meaning, std::span<const std::uint8_t> data);
// "who: what", or "who" alone when there is nothing more to say.
ShortText FullText(const Meaning& meaning, std::span<const std::uint8_t> data);

// Pieces the layout block shares.
void AddSpeed(ShortText& text, const SpeedField& speed);
void AddCv(ShortText& text, const CvField& cv);
// "F0 F2 on, F1 F3-F4 off": states[i] is F(first + i), 1 on, 0 off, any
// other value unknown (left out).
void AddFunctions(ShortText& text, unsigned first, std::span<const std::int8_t> states);

}  // namespace packets
