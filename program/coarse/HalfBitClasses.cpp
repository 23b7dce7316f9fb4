#include "coarse/HalfBitClasses.h"

namespace coarse {

HalfBitClasses::HalfBitClasses(std::uint32_t sampleRateHz)
    : samplesPerUs(sampleRateHz / 1e6),
      slack(2),
      oneHalfMax(64 * samplesPerUs),
      zeroHalfMin(90 * samplesPerUs),
      zeroHalfMax(9900 * samplesPerUs + slack),
      bitSplit(160 * samplesPerUs),
      oneBitNominal(116 * samplesPerUs),
      zeroBitNominal(200 * samplesPerUs),
      oneBitLow(110 * samplesPerUs),
      oneBitHigh(122 * samplesPerUs),
      zeroBitLow(190 * samplesPerUs),
      zeroBitHigh(232 * samplesPerUs),
      // Twice the longest zero half a station sends, and the edges' error: a
      // one followed by a zero half cannot reach it.
      gapFrom(240 * samplesPerUs + slack),
      bitMin(104 * samplesPerUs - slack) {}

}  // namespace coarse
