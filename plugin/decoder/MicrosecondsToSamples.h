// The one conversion of a time in microseconds to samples, used by the
// decoder's limits and the simulator's widths alike.
#pragma once

#include "analyzer/AnalyzerTypes.h"

namespace decoder {

// rate * us / 1'000'000 in 64-bit integers, truncated.
constexpr U64 MicrosecondsToSamples(U32 sampleRateHz, U64 us) {
    return U64{sampleRateHz} * us / 1'000'000;
}

}  // namespace decoder
