#include "decoder/HalfBitClassification.h"

// The decoding loop uses the inline window test directly; this member gives
// the same answer to anyone holding a profile.
Railsnoop::DCCBitState Railsnoop::DetermineHalfBitType(U64 width,
                                                       const BitTimingFilterType* profile) {
    if (profile == nullptr) return HalfBitInvalid;  // no windows: nothing fits
    return ProfileHalfBitClass(width, *profile);
}
