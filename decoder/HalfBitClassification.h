// Judging widths: the class of one half-bit, against the active profile and
// then the relaxed windows, and the timing check of a completed bit. Inline
// and branch-light: this runs for every edge.
#pragma once

#include "decoder/TimingProfiles.h"

using DCCBitState = Railsnoop::DCCBitState;

// The active profile's windows alone; both ends included.
inline DCCBitState ProfileHalfBitClass(U64 width, const BitTimingFilterType& profile) {
    if (width >= profile.zeroHalfMin && width <= profile.zeroHalfMax) return Railsnoop::HalfBitZero;
    if (width >= profile.oneHalfMin && width <= profile.oneHalfMax) return Railsnoop::HalfBitOne;
    return Railsnoop::HalfBitInvalid;
}

struct HalfBitClass {
    DCCBitState state;
    // Only a relaxed window took it: worth a marker at the half-bit's middle.
    bool outOfProfile;
};

inline HalfBitClass ClassifyHalfBit(U64 width, const BitTimingFilterType& profile,
                                    const FixedTimingLimits& fixed) {
    const DCCBitState strictClass = ProfileHalfBitClass(width, profile);
    if (strictClass != Railsnoop::HalfBitInvalid) return {strictClass, false};
    if (width >= fixed.relaxedZeroHalfMin && width <= fixed.relaxedZeroHalfMax) {
        return {Railsnoop::HalfBitZero, true};
    }
    if (width >= fixed.relaxedOneHalfMin && width <= fixed.relaxedOneHalfMax) {
        return {Railsnoop::HalfBitOne, true};
    }
    return {Railsnoop::HalfBitInvalid, false};
}

// Outcome of a completed bit's check. Flagged and Rejected both get a marker
// at the bit's middle edge; a rejected bit ends the packet.
enum class BitCheck { Accepted, Flagged, Rejected };

// A zero bit may be stretched, up to a limit, as a whole.
inline BitCheck CheckZeroBit(U64 firstHalf, U64 secondHalf, const BitTimingFilterType& profile,
                             const FixedTimingLimits& fixed) {
    const U64 total = firstHalf + secondHalf;
    if (total <= profile.zeroBitMax) return BitCheck::Accepted;
    return total > fixed.zeroBitLimit ? BitCheck::Rejected : BitCheck::Flagged;
}

// The two halves of a one bit must match closely.
inline BitCheck CheckOneBit(U64 firstHalf, U64 secondHalf, const BitTimingFilterType& profile,
                            const FixedTimingLimits& fixed) {
    const U64 skew = firstHalf > secondHalf ? firstHalf - secondHalf : secondHalf - firstHalf;
    if (skew <= profile.oneHalfSkewMax) return BitCheck::Accepted;
    return skew > fixed.oneHalfSkewLimit ? BitCheck::Rejected : BitCheck::Flagged;
}
