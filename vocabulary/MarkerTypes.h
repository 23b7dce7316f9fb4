// The host marker numbers the decoder places, each with one role, and the
// short name the program shows for each.
#pragma once

#include "analyzer/AnalyzerTypes.h"

// A half-bit that only a relaxed window accepts; at the half-bit's middle.
inline constexpr MarkerType OutOfProfileMarker = 3;
// A bit that fails the active profile's bit check; at the bit's middle edge.
inline constexpr MarkerType BitTimingMarker = 7;
// An invalid half-bit, a class mismatch, a short preamble or a bad checksum.
inline constexpr MarkerType ErrorMarker = 9;
// The packet end bit's middle edge.
inline constexpr MarkerType PacketEndMarker = 10;
// The middle edge of a packet start bit or a data byte start bit.
inline constexpr MarkerType StartBitMarker = 11;

namespace MarkerTypes {
// The name for a marker type; any other value reads as `otherwise`.
inline constexpr const char* Name(MarkerType type, const char* otherwise) {
    switch (type) {
        case OutOfProfileMarker:
            return "out of profile";
        case BitTimingMarker:
            return "bit timing";
        case ErrorMarker:
            return "error";
        case PacketEndMarker:
            return "packet end";
        case StartBitMarker:
            return "start bit";
        default:
            return otherwise;
    }
}
}  // namespace MarkerTypes
