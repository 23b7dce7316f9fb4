// Judging widths: the class of one half-bit, against the active profile and
// then the relaxed windows, and the timing check of a completed bit. Inline:
// this runs for every edge.
#pragma once

#include "decoder/TimingProfiles.h"

namespace decoder {

// The active profile's windows alone, zero tried first; both ends included.
inline DCCBitState ProfileHalfBitClass(U64 width, const BitTimingFilterType& profile) {
    if (width >= profile.zeroHalfMin && width <= profile.zeroHalfMax) return HalfBitZero;
    if (width >= profile.oneHalfMin && width <= profile.oneHalfMax) return HalfBitOne;
    return HalfBitInvalid;
}

// The relaxed windows, for a width the active profile did not take.
inline DCCBitState RelaxedHalfBitClass(U64 width, const FixedTimingLimits& fixed) {
    if (width >= fixed.relaxedZeroHalfMin && width <= fixed.relaxedZeroHalfMax) return HalfBitZero;
    if (width >= fixed.relaxedOneHalfMin && width <= fixed.relaxedOneHalfMax) return HalfBitOne;
    return HalfBitInvalid;
}

// Outcome of a completed bit's check. Flagged and Rejected both get a marker
// at the bit's middle edge; a rejected bit ends the packet.
enum class BitCheck { Accepted, Flagged, Rejected };

// A zero bit may be stretched, up to a limit, as a whole; the two halves of a
// one bit must match closely.
inline BitCheck CheckBit(DCCBitState bitClass, U64 firstHalf, U64 secondHalf,
                         const BitTimingFilterType& profile, const FixedTimingLimits& fixed) {
    if (bitClass == HalfBitZero) {
        const U64 total = firstHalf + secondHalf;
        if (total <= profile.zeroBitMax) return BitCheck::Accepted;
        return total > fixed.zeroBitLimit ? BitCheck::Rejected : BitCheck::Flagged;
    }
    const U64 skew = firstHalf > secondHalf ? firstHalf - secondHalf : secondHalf - firstHalf;
    if (skew <= profile.oneHalfSkewMax) return BitCheck::Accepted;
    return skew > fixed.oneHalfSkewLimit ? BitCheck::Rejected : BitCheck::Flagged;
}

}  // namespace decoder
