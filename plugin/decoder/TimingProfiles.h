// The timing windows a half-bit and a bit are judged by: two profiles (one
// active for a run) and six fixed limits, written in microseconds and turned
// into samples once at the start of every run, so that the per-edge path only
// compares integers.
#pragma once

#include "analyzer/AnalyzerTypes.h"

namespace decoder {

// The class of one half-bit.
enum DCCBitState : U32 { HalfBitInvalid = 0, HalfBitZero = 1, HalfBitOne = 2 };

// One timing profile: six widths, then a number of bits.
struct BitTimingFilterType {
    U64 zeroHalfMin;
    U64 zeroHalfMax;
    U64 zeroBitMax;
    U64 oneHalfMin;
    U64 oneHalfMax;
    U64 oneHalfSkewMax;
    U32 minPreambleBits;
};

// What a command station must transmit: checked when the user asks for strict
// timing. Widths in microseconds, the last field in bits.
inline constexpr BitTimingFilterType StrictTimingProfile{95, 9900, 12000, 55, 61, 3, 14};
// What a decoder must accept: the default.
inline constexpr BitTimingFilterType StandardTimingProfile{90, 10000, 12000, 52, 64, 6, 10};

// The same for both profiles, in microseconds. A half-bit outside the active
// profile but inside a relaxed window is still read, with a marker.
inline constexpr U64 RelaxedZeroHalfMinUs = 80;
inline constexpr U64 RelaxedZeroHalfMaxUs = 15000;
inline constexpr U64 RelaxedOneHalfMinUs = 46;
inline constexpr U64 RelaxedOneHalfMaxUs = 70;
inline constexpr U64 OneHalfSkewLimitUs = 10;
inline constexpr U64 ZeroBitLimitUs = 20000;

// The fixed limits in samples.
struct FixedTimingLimits {
    U64 relaxedZeroHalfMin;
    U64 relaxedZeroHalfMax;
    U64 relaxedOneHalfMin;
    U64 relaxedOneHalfMax;
    U64 oneHalfSkewLimit;
    U64 zeroBitLimit;
};

// Everything a run judges widths by, in samples.
struct DecoderLimits {
    BitTimingFilterType strict;
    BitTimingFilterType standard;
    FixedTimingLimits fixed;
};

// A profile in samples; minPreambleBits is a count and is copied as it is.
BitTimingFilterType ProfileInSamples(const BitTimingFilterType& profileUs, U32 sampleRateHz);

DecoderLimits BuildDecoderLimits(U32 sampleRateHz);

}  // namespace decoder
