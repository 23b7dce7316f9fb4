// The widths a coarse reader works with, in samples at one sample rate: the
// windows a decoder accepts on the track, and how far a measured width may
// stray from the true one when each of its two edges lands up to one sample
// period late or early.
#pragma once

#include <cstdint>

namespace coarse {

struct HalfBitClasses {
    explicit HalfBitClasses(std::uint32_t sampleRateHz);

    double samplesPerUs;
    // Two sample periods: one for each edge of a width.
    double slack;
    double oneHalfMax;   // 64 us
    double zeroHalfMin;  // 90 us
    double zeroHalfMax;  // 9900 us: a zero stretched as far as the standards allow
    // A bit narrower than this is a one, a wider one a zero. Stations send
    // ones of 110-122 us and zeros from 190 us, most of them far wider; with
    // each edge a sample off, a width on the line between is more often a
    // narrow zero than a wide one, so the line sits nearer the zeros.
    double bitSplit;
    double oneBitNominal;
    double zeroBitNominal;
    // The mean whole-bit widths learned stay within what stations send.
    double oneBitLow, oneBitHigh;
    double zeroBitLow, zeroBitHigh;
    // A one's second half measured at least this long is the start of a gap
    // (a cutout after the end bit, or the signal stopping), not a zero half.
    double gapFrom;
    // A bit shorter than this is a glitch, whatever its halves.
    double bitMin;
};

}  // namespace coarse
