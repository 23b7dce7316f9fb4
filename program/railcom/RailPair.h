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
//
// Each rail's own timing is kept too: how long it sat high and low between
// two polarity changes (one and zero halves apart), so that a rail slow to
// rise shows as short highs and long lows beside the other rail's. A probe
// sees when a rail crosses its threshold, not how its voltage moves: the
// widths are known to a sample, and the rise itself cannot be seen.
#pragma once

#include <cstdint>

namespace railcom {

// Same-level stretches up to this long are a polarity change; longer ones a
// quiet track (cutout).
inline constexpr unsigned RailSkewLimitUs = 20;

// Half-bits of a rail up to this long are one halves, longer ones zero halves
// (receivers take a half-bit under about 77-80 µs as a one).
inline constexpr unsigned RailOneHalfLimitUs = 80;

// Count, sum and range of signed sample counts.
struct SampleStats {
    std::uint64_t count = 0;
    std::int64_t sum = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    void Add(std::int64_t value) {  // at every rail edge: kept inline
        min = count == 0 || value < min ? value : min;
        max = count == 0 || value > max ? value : max;
        sum += value;
        ++count;
    }
    // The same spans seen from the other side (each value negated).
    SampleStats Negated() const;
};

// Skews are N's edge minus P's edge, in samples.
using SkewStats = SampleStats;

// How long one rail sat at each level between two polarity changes, in
// samples; stretches touching a cutout or a quiet track are left out.
struct RailWidths {
    SampleStats highOne, highZero;  // one halves, zero halves
    SampleStats lowOne, lowZero;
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
        RailEdge edge = EdgeOf(railP, sample, !level);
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
                entering = edge;
            } else {
                Resolve(edge, false);
            }
            return;
        }
        if (inSame) {
            inSame = false;
            Leave(sample, sign, edge, dcc, quiet);
        } else {
            if (sign != lastSign) {  // both changed on one sample
                AddSkew(sign, 0);
                Emit(sample, sign > 0, dcc);
            }
            Resolve(edge, false);
        }
        lastSign = sign;
    }

    const SkewStats& ToPositive() const { return toPositive; }  // P rises, N falls
    const SkewStats& ToNegative() const { return toNegative; }  // P falls, N rises
    std::uint64_t BothLow() const { return bothLow; }  // polarity changes through both low
    std::uint64_t BothHigh() const { return bothHigh; }
    std::uint64_t QuietSpans() const { return quietSpans; }
    const RailWidths& Widths(bool railP) const { return railP ? widthsP : widthsN; }
    bool DccLevelAtStart() const { return startLevel; }
    // No later edge of the difference lies before this, once the rails have
    // been read up to reached (an edge waits while both rails sit at one level).
    std::uint64_t PendingFrom(std::uint64_t reached) const {
        return inSame ? (sameFrom > 0 ? sameFrom - 1 : 0) : reached;
    }

private:
    // One rail's edge, waiting to be known as part of a polarity change: the
    // stretch it ends, and whether the edge that began it was one.
    struct RailEdge {
        bool railP = false;
        bool wasHigh = false;
        std::uint64_t width = 0;
        bool afterChange = false;
    };
    RailEdge EdgeOf(bool railP, std::uint64_t sample, bool wasHigh) const {
        const std::uint64_t last = railP ? lastP : lastN;
        return RailEdge{railP, wasHigh, sample - last, railP ? changeP : changeN};
    }
    // The edge was (or was not) part of a polarity change: the stretch it
    // ends counts when it lay between two of them.
    void Resolve(const RailEdge& edge, bool change) {
        if (change && edge.afterChange) {
            RailWidths& w = edge.railP ? widthsP : widthsN;
            const bool one = edge.width <= oneHalfLimit;
            const auto width = static_cast<std::int64_t>(edge.width);
            (edge.wasHigh ? (one ? w.highOne : w.highZero) : (one ? w.lowOne : w.lowZero))
                .Add(width);
        }
        (edge.railP ? changeP : changeN) = change;
    }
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
    void Leave(std::uint64_t sample, int sign, const RailEdge& leaving, Dcc& dcc, Quiet& quiet) {
        const std::uint64_t width = sample - sameFrom;
        // A polarity change: each rail moved once, in turn, quickly.
        const bool change = lastSign != 0 && width <= skewLimit && sign != lastSign &&
                            leaving.railP != entering.railP;
        Resolve(entering, change);
        Resolve(leaving, change);
        // The other rail's stretch runs through a quiet track too.
        if (!change) changeP = changeN = false;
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
    std::uint64_t oneHalfLimit;
    bool p, n;
    bool startLevel;
    bool dccHigh;
    int lastSign;
    bool inSame = false;
    bool sameHigh = false;
    std::uint64_t sameFrom = 0;
    std::uint64_t lastP = 0, lastN = 0;
    bool changeP = false, changeN = false;  // each rail's last edge was a polarity change's
    RailEdge entering;                      // the edge that began the same-level stretch
    RailWidths widthsP, widthsN;
    std::uint64_t lastEmitted = 0;
    SkewStats toPositive, toNegative;
    std::uint64_t bothLow = 0, bothHigh = 0, quietSpans = 0;
};

}  // namespace railcom
