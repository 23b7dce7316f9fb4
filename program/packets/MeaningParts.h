// The pieces Interpret is made of, one file for each address space, and the
// setters they share. Internal to the meaning: nothing outside packets/ reads
// this header.
#pragma once

#include <cstdint>
#include <span>

#include "packets/Meaning.h"

namespace packets::meaning {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t Bit(std::uint8_t byte, unsigned position) {
    return static_cast<std::uint8_t>((byte >> position) & 1U);
}

inline void SetKind(Meaning& m, Kind kind, Detail detail = Detail::None) {
    m.kind = kind;
    m.detail = detail;
}

// CVs (CvMeaning.cpp).
void SetCv(Meaning& m, CvOp op, std::uint32_t number, Bytes values);
// Bit manipulation data 111KDBBB: K write or verify, D the value, BBB the bit.
bool SetCvBit(Meaning& m, std::uint32_t number, std::uint8_t data, bool writeOnly);
// 1110CCVV VVVVVVVV DDDDDDDD, on the main and in direct service mode alike
// (there the first byte is 0111CCVV).
bool SetLongFormCv(Meaning& m, Bytes b);
// The CV instructions 111xxxxx after a multi-function address.
void CvAccess(Meaning& m, Bytes b);

// The instruction bytes after a multi-function address (MultiFunctionMeaning.cpp).
void MultiFunction(Meaning& m, Bytes b, const ReadingChoices& choices);
// 10AAAAAA and what follows (AccessoryMeaning.cpp).
void Accessory(Meaning& m, Bytes b, const ReadingChoices& choices);
// 0111xxxx in service mode (ServiceMeaning.cpp).
void Service(Meaning& m, Bytes b, std::uint8_t page);
// Address 254, automatic logon, and 253, data transfer (LogonMeaning.cpp).
void Logon(Meaning& m, Bytes b);
void DataTransfer(Meaning& m, Bytes b);

}  // namespace packets::meaning
