// The 4-of-8 code of the detector's bytes: every byte a decoder sends has
// exactly four 1 bits. 64 of the 70 such bytes carry a 6-bit value, six are
// special (two ACKs, NACK, BUSY, two reserved); a byte with another number of
// 1 bits cannot have been sent alone (two decoders at once, or noise).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace railcom {

enum class SymbolKind : std::uint8_t { Value, Ack, Nack, Busy, Reserved, Invalid };

struct Symbol {
    SymbolKind kind = SymbolKind::Invalid;
    std::uint8_t value = 0;  // the 6-bit value when kind is Value, else 0
};

Symbol DecodeCode(std::uint8_t code);
// The code that carries a 6-bit value (0-63).
std::uint8_t EncodeValue(std::uint8_t value);

inline constexpr std::uint8_t AckCode = 0xF0;
inline constexpr std::uint8_t AckCodeOther = 0x0F;
inline constexpr std::uint8_t NackCode = 0x3C;
inline constexpr std::uint8_t BusyCode = 0xE1;

// "ack", "nack", "busy", "invalid" (a reserved code too; empty for a value).
std::string_view SymbolWord(SymbolKind kind);

}  // namespace railcom
