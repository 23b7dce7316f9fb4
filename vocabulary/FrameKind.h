// How the decoder fills a host Frame: the kind of item in frameKind and the
// error flag in frameFlags. The strings and the export read frames back with
// exactly this encoding.
//
//   Preamble  dataValue = preamble bits (half-bits counted / 2, as 16 bits)
//   Data      dataValue = the byte
//   Checksum  dataValue = the byte when the packet's XOR is 0; otherwise
//             expected byte * 256 + received byte, with FrameErrorFlag
#pragma once

#include "analyzer/AnalyzerTypes.h"

namespace FrameKind {
enum Kind : U64 { Preamble = 0, Data = 1, Checksum = 2 };

// The word for a kind; any other value reads as `otherwise`.
inline constexpr const char* Word(U64 kind, const char* otherwise) {
    switch (kind) {
        case Preamble:
            return "Preamble";
        case Data:
            return "Data";
        case Checksum:
            return "Checksum";
        default:
            return otherwise;
    }
}
}  // namespace FrameKind

// Set in frameFlags when a frame carries an error; the decoder writes no
// other flag.
inline constexpr U8 FrameErrorFlag = 0x80;
