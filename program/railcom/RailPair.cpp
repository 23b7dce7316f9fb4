#include "railcom/RailPair.h"

#include <algorithm>

namespace railcom {

void SkewStats::Add(std::int64_t skew) {
    min = count == 0 ? skew : std::min(min, skew);
    max = count == 0 ? skew : std::max(max, skew);
    sum += skew;
    ++count;
}

RailPair::RailPair(std::uint32_t sampleRateHz, bool pHigh, bool nHigh)
    : skewLimit(std::uint64_t{sampleRateHz} * RailSkewLimitUs / 1'000'000),
      p(pHigh),
      n(nHigh),
      startLevel(pHigh && !nHigh),
      dccHigh(startLevel),
      lastSign(Sign()) {
    if (lastSign == 0) {
        inSame = true;
        sameHigh = p;
    }
}

}  // namespace railcom
