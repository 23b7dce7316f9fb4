/*
 * Turns the microsecond profiles and fixed limits into sample counts for one sample rate, each
 * width through MicrosecondsToSamples, so all of them truncate alike.
 */
#include "decoder/TimingProfiles.h"

#include "decoder/MicrosecondsToSamples.h"

namespace decoder {

// Fields are filled by position and the six widths share one type, so a swapped pair would still
// compile. Truncation shows at low rates: at 500000 Hz, 55 us gives 27 samples, not 27.5.
BitTimingFilterType ProfileInSamples(const BitTimingFilterType& profileUs, U32 sampleRateHz) {
    return BitTimingFilterType{
        MicrosecondsToSamples(sampleRateHz, profileUs.zeroHalfMin),
        MicrosecondsToSamples(sampleRateHz, profileUs.zeroHalfMax),
        MicrosecondsToSamples(sampleRateHz, profileUs.zeroBitMax),
        MicrosecondsToSamples(sampleRateHz, profileUs.oneHalfMin),
        MicrosecondsToSamples(sampleRateHz, profileUs.oneHalfMax),
        MicrosecondsToSamples(sampleRateHz, profileUs.oneHalfSkewMax),
        profileUs.minPreambleBits,
    };
}

DecoderLimits BuildDecoderLimits(U32 sampleRateHz) {
    return DecoderLimits{
        ProfileInSamples(StrictTimingProfile, sampleRateHz),
        ProfileInSamples(StandardTimingProfile, sampleRateHz),
        FixedTimingLimits{
            MicrosecondsToSamples(sampleRateHz, RelaxedZeroHalfMinUs),
            MicrosecondsToSamples(sampleRateHz, RelaxedZeroHalfMaxUs),
            MicrosecondsToSamples(sampleRateHz, RelaxedOneHalfMinUs),
            MicrosecondsToSamples(sampleRateHz, RelaxedOneHalfMaxUs),
            MicrosecondsToSamples(sampleRateHz, OneHalfSkewLimitUs),
            MicrosecondsToSamples(sampleRateHz, ZeroBitLimitUs),
        },
    };
}

}  // namespace decoder
