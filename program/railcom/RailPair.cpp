/*
 * Sets up the rail pair from the rails' first levels and turns a skew or width statistic around.
 */
#include "railcom/RailPair.h"

namespace railcom {

SampleStats SampleStats::Negated() const {
    SampleStats n;
    n.count = count;
    n.sum = -sum;
    // Negating swaps the ends: a range of -2 to 5 becomes -5 to 2.
    n.min = -max;
    n.max = -min;
    return n;
}

RailPair::RailPair(std::uint32_t sampleRateHz, bool pHigh, bool nHigh)
    : skewLimit(std::uint64_t{sampleRateHz} * RailSkewLimitUs / 1'000'000),
      oneHalfLimit(std::uint64_t{sampleRateHz} * RailOneHalfLimitUs / 1'000'000),
      p(pHigh),
      n(nHigh),
      startLevel(pHigh && !nHigh),
      dccHigh(startLevel),
      lastSign(Sign()) {
    // Rails that start equal are already in a same-level stretch, counted from sample 0.
    if (lastSign == 0) {
        inSame = true;
        sameHigh = p;
    }
}

}  // namespace railcom
