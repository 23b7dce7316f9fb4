// Turns the half-bits of one polarity (which level opens a bit) into bits, at
// sample rates where one sample is a large part of a half-bit.
//
// At 25 kHz a one half of 58 us reads as 1 or 2 samples and a zero half of
// 100 us as 2 or 3, so a half alone does not say which it is. A whole bit
// does: a one of 116 us reads as 2 or 3 samples, a zero of 200 us as 5, and
// which two halves make a bit follows from the levels (every bit opens on the
// same level). So a bit is a one when its width lies below the line between
// the widths stations send (HalfBitClasses::bitSplit), a zero above it; the
// mean widths this signal shows say only how well a polarity fits (Misfit).
// The halves are still checked where the resolution allows: a bit with one
// half surely a one half and the other surely a zero half is no bit; a one whose second half runs on far longer
// than any zero half is a one followed by a gap (a cutout after the end bit,
// or the signal stopping), unless the first half may be a zero's: then the
// bit is handed on as ZeroOrGap for the framer to settle.
//
// Fixed memory, nothing allocated per edge.
#pragma once

#include <cstdint>

#include "coarse/BitEvents.h"
#include "coarse/HalfBitClasses.h"

namespace coarse {

class BitReader {
public:
    BitReader(const HalfBitClasses& classes, BitListener& listener);

    // A half-bit from the previous edge to this one; firstHalf when its level
    // is the one that opens a bit. The first edge only starts the count.
    void Half(std::uint64_t edge, bool firstHalf);

    // How badly the bits read so far fit the two widths: the sum over bits of
    // the squared distance to the nearer mean, in units of the distance
    // between the means, and 1 for a bit that is none. Halves paired the wrong way round make bits
    // of a one half and a zero half, halfway between: this tells the polarities apart.
    double Misfit() const { return misfit; }
    // A first half has been read and its bit waits for the second.
    bool InBit() const { return inBit; }

private:
    void ReadBit(std::uint64_t start, std::uint64_t middle, std::uint64_t end);
    bool SurelyOneHalf(double width) const;
    bool SurelyZeroHalf(double width) const;
    void Learn(BitValue value, double width);

    const HalfBitClasses& classes;
    BitListener& listener;
    bool started = false;
    bool inBit = false;  // a first half has been read
    std::uint64_t lastEdge = 0;
    std::uint64_t bitStart = 0;
    // Mean whole-bit widths read so far, in samples.
    double oneBit;
    double zeroBit;
    double misfit = 0;
};

}  // namespace coarse
