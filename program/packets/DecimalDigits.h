// An unsigned number's decimal digits written into a buffer, two at a time
// from a table, the count found from the number's bit width: about half of
// what std::to_chars spends on the ten-digit sample numbers of a long capture.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace packets {

// How many decimal digits value has (1 for 0).
[[gnu::always_inline]] inline unsigned DecimalLength(std::uint64_t value) {
    static constexpr std::array<std::uint64_t, 20> Powers = [] {
        std::array<std::uint64_t, 20> powers{};
        std::uint64_t power = 1;
        for (auto& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    // 1233 / 4096 is just above log10(2): the guess is the count or one less.
    const unsigned guess = (static_cast<unsigned>(std::bit_width(value)) * 1233) >> 12;
    return guess + (value >= Powers[guess] ? 1 : 0) + (value == 0);
}

// Writes value's digits at at (at most 20) and returns the end of them.
[[gnu::always_inline]] inline char* WriteDecimal(char* at, std::uint64_t value) {
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* const end = at + DecimalLength(value);
    char* digit = end;
    while (value >= 100) {
        const auto pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        digit -= 2;
        std::memcpy(digit, Pairs + pair, 2);
    }
    if (value >= 10) {
        std::memcpy(digit - 2, Pairs + value * 2, 2);
    } else {
        digit[-1] = static_cast<char>('0' + value);
    }
    return end;
}

}  // namespace packets
