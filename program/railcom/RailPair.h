// The track signal read from the two rails, each probed against the booster's
// ground. The rails are complementary while the booster drives; the signal is
// their difference. At each polarity change one rail moves before the other:
// the time between is the skew, and while it lasts both rails sit at one
// level (both low: the booster breaks before it makes; both high: it makes
// before it breaks). A long stretch at one level is the booster letting go
// of the track: the RailCom cutout, or the track switched off.
//
// The difference is read as one probe across the rails through a comparator
// reads it: high while P is above N, low otherwise, so that a cutout shows as
// the same long low level it does there. The edge of a polarity change lies
// halfway between the two rails' edges.
#pragma once

#include <cstdint>

namespace railcom {

// Same-level stretches up to this long are a polarity change; longer ones a
// quiet track (cutout).
inline constexpr unsigned RailSkewLimitUs = 20;

struct SkewStats {
    std::uint64_t count = 0;
    std::int64_t sum = 0;  // samples, signed: N's edge minus P's edge
    std::int64_t min = 0;
    std::int64_t max = 0;
    void Add(std::int64_t skew);
};

struct QuietSpan {
    std::uint64_t before = 0;  // the track's last polarity change before it
    std::uint64_t start = 0;   // both rails at one level from here
    std::uint64_t end = 0;    // to here
    bool high = false;        // the level they sat at
};

class RailPair {
public:
    RailPair(std::uint32_t sampleRateHz, bool pHigh, bool nHigh);

    // One rail changed at sample. dcc(sample) for each edge of the difference
    // (strictly increasing), quiet(QuietSpan) for each long same-level stretch.
    template <typename Dcc, typename Quiet>
    void Change(std::uint64_t sample, bool railP, bool level, Dcc&& dcc, Quiet&& quiet) {
        (railP ? p : n) = level;
        if (railP) {
            lastP = sample;
        } else {
            lastN = sample;
        }
        const int sign = Sign();
        if (sign == 0) {
            if (!inSame) {
                inSame = true;
                sameFrom = sample;
                sameHigh = p;
            }
            return;
        }
        if (inSame) {
            inSame = false;
            Leave(sample, sign, dcc, quiet);
        } else if (sign != lastSign) {  // both changed on one sample
            AddSkew(sign, 0);
            Emit(sample, sign > 0, dcc);
        }
        lastSign = sign;
    }

    const SkewStats& ToPositive() const { return toPositive; }  // P rises, N falls
    const SkewStats& ToNegative() const { return toNegative; }  // P falls, N rises
    std::uint64_t BothLow() const { return bothLow; }  // polarity changes through both low
    std::uint64_t BothHigh() const { return bothHigh; }
    std::uint64_t QuietSpans() const { return quietSpans; }
    bool DccLevelAtStart() const { return startLevel; }
    // No later edge of the difference lies before this, once the rails have
    // been read up to reached (an edge waits while both rails sit at one level).
    std::uint64_t PendingFrom(std::uint64_t reached) const {
        return inSame ? (sameFrom > 0 ? sameFrom - 1 : 0) : reached;
    }

private:
    int Sign() const { return p == n ? 0 : (p ? 1 : -1); }
    template <typename Dcc>
    void Emit(std::uint64_t sample, bool high, Dcc& dcc) {
        if (high == dccHigh) return;
        if (sample <= lastEmitted) sample = lastEmitted + 1;
        dcc(sample);
        lastEmitted = sample;
        dccHigh = high;
    }
    template <typename Dcc, typename Quiet>
    void Leave(std::uint64_t sample, int sign, Dcc& dcc, Quiet& quiet) {
        const std::uint64_t width = sample - sameFrom;
        if (lastSign == 0) {  // the capture began with the rails at one level
            Emit(sample, sign > 0, dcc);
            return;
        }
        if (width <= skewLimit) {
            if (sign != lastSign) {
                // The rail that moved last closes the change: N's edge minus P's.
                const bool pLast = lastP == sample;
                const std::int64_t skew = pLast ? -static_cast<std::int64_t>(width)
                                                : static_cast<std::int64_t>(width);
                AddSkew(sign, skew);
                if (width > 0) (sameHigh ? bothHigh : bothLow) += 1;
                Emit(sameFrom + width / 2, sign > 0, dcc);
            }
            return;
        }
        ++quietSpans;
        quiet(QuietSpan{lastEmitted, sameFrom, sample, sameHigh});
        Emit(sameFrom, false, dcc);
        Emit(sample, sign > 0, dcc);
    }
    void AddSkew(int sign, std::int64_t skew) { (sign > 0 ? toPositive : toNegative).Add(skew); }

    std::uint64_t skewLimit;
    bool p, n;
    bool startLevel;
    bool dccHigh;
    int lastSign;
    bool inSame = false;
    bool sameHigh = false;
    std::uint64_t sameFrom = 0;
    std::uint64_t lastP = 0, lastN = 0;
    std::uint64_t lastEmitted = 0;
    SkewStats toPositive, toNegative;
    std::uint64_t bothLow = 0, bothHigh = 0, quietSpans = 0;
};

}  // namespace railcom
