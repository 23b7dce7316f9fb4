// Basic types shared by the analyzer library and every plug-in built on it.
#pragma once

#include <cstdint>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S64 = std::int64_t;

// Level of a digital channel at a sample.
enum BitState : U32 { BitLow = 0, BitHigh = 1 };

// Number base for texts shown to the user. The value 1 is decimal.
enum DisplayBase : U32 { Binary = 0, Decimal = 1, Hexadecimal = 2, Ascii = 3, AsciiHex = 4 };

// Kind of a marker drawn on a channel. The analyzer library treats it as a
// number; plug-ins give the numbers they use names of their own.
using MarkerType = U32;

// Kind of data a channel carries. 1 is a digital channel.
enum ChannelDataType : U32 { AnalogChannel = 0, DigitalChannel = 1 };
