/*
 * Translates between the line's 8-bit codes and 6-bit values. One table gives the code for each
 * value, and its inverse is computed from it at compile time, so the two directions cannot drift
 * apart. Decoding tries the inverse first, then the named special codes, and counts 1 bits only
 * for what is left.
 */
#include "railcom/FourOfEight.h"

#include <array>
#include <bit>

namespace railcom {

namespace {

// Value -> code; row = value bits 5-3, column = bits 2-0.
constexpr std::array<std::uint8_t, 64> ValueCodes = {
    0xAC, 0xAA, 0xA9, 0xA5, 0xA3, 0xA6, 0x9C, 0x9A,  //
    0x99, 0x95, 0x93, 0x96, 0x8E, 0x8D, 0x8B, 0xB1,  //
    0xB2, 0xB4, 0xB8, 0x74, 0x72, 0x6C, 0x6A, 0x69,  //
    0x65, 0x63, 0x66, 0x5C, 0x5A, 0x59, 0x55, 0x53,  //
    0x56, 0x4E, 0x4D, 0x4B, 0x47, 0x71, 0xE8, 0xE4,  //
    0xE2, 0xD1, 0xC9, 0xC5, 0xD8, 0xD4, 0xD2, 0xCA,  //
    0xC6, 0xCC, 0x78, 0x17, 0x1B, 0x1D, 0x1E, 0x2E,  //
    0x36, 0x3A, 0x27, 0x2B, 0x2D, 0x35, 0x39, 0x33,
};

// Code -> value + 1 (0: no value), built once from the table above.
constexpr std::array<std::uint8_t, 256> MakeReverse() {
    // Starts all zero, so a code that carries no value stays 0. Storing v + 1 keeps value 0 apart
    // from that: 0xAC gives 1 and 0x33 gives 64.
    std::array<std::uint8_t, 256> reverse{};
    for (std::size_t v = 0; v < ValueCodes.size(); ++v) {
        reverse[ValueCodes[v]] = static_cast<std::uint8_t>(v + 1);
    }
    return reverse;
}
constexpr std::array<std::uint8_t, 256> CodeValues = MakeReverse();

}  // namespace

Symbol DecodeCode(std::uint8_t code) {
    if (CodeValues[code] != 0) {
        return Symbol{SymbolKind::Value, static_cast<std::uint8_t>(CodeValues[code] - 1)};
    }
    switch (code) {
        case AckCode:
        case AckCodeOther:
            return Symbol{SymbolKind::Ack, 0};
        case NackCode:
            return Symbol{SymbolKind::Nack, 0};
        case BusyCode:
            return Symbol{SymbolKind::Busy, 0};
        default:
            break;
    }
    // 0x87 has four 1 bits but is in neither the table nor the switch, so it is Reserved; 0x07 has
    // three and is Invalid.
    if (std::popcount(code) == 4) return Symbol{SymbolKind::Reserved, 0};
    return Symbol{SymbolKind::Invalid, 0};
}

// The mask keeps the index inside the table: 64 wraps to value 0 and gives 0xAC.
std::uint8_t EncodeValue(std::uint8_t value) { return ValueCodes[value & 0x3F]; }

std::string_view SymbolWord(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Value:
            return "";
        case SymbolKind::Ack:
            return "ack";
        case SymbolKind::Nack:
            return "nack";
        case SymbolKind::Busy:
            return "busy";
        case SymbolKind::Reserved:  // 4-of-8, but no meaning given to it: no symbol either
        case SymbolKind::Invalid:
            return "invalid";
    }
    return "invalid";
}

}  // namespace railcom
