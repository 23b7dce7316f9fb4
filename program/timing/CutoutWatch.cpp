#include "timing/CutoutWatch.h"

namespace timing {
namespace {

// A cutout, as a capture shows it, lasts roughly this long from the end bit
// to its end: anything else after an end bit is a gap. The standard's
// 454-488 µs is judged separately, so a cutout a little off is still counted
// as a cutout, with its measured length.
constexpr std::uint64_t CutoutMinUs = 400;
constexpr std::uint64_t CutoutMaxUs = 600;

}  // namespace

CutoutWatch::CutoutWatch(const SampleClock& clock, const DecoderWindows& windows)
    : cutoutMin(clock.AtLeast(CutoutMinUs)),
      cutoutMax(clock.AtMost(CutoutMaxUs)),
      stubUnder(windows.relaxedOneHalf.min),
      brokenUnder(windows.oneHalf.min),
      start(clock),
      end(clock) {}

CutoutWatch::Seen CutoutWatch::Step(std::uint64_t width, std::uint64_t open) {
    switch (phase) {
        case Phase::First:
            if (width >= cutoutMin && width <= cutoutMax) return Record(false, 0, width);
            if (width < stubUnder) {
                stub = width;
                phase = Phase::AfterStub;
            } else {
                phase = Phase::Off;
            }
            return Seen::Nothing;
        case Phase::AfterStub: {
            const std::uint64_t total = stub + width;
            phase = Phase::Off;
            if (total >= cutoutMin && total <= cutoutMax) return Record(true, stub, total);
            return Seen::Nothing;
        }
        default:
            phase = Phase::Off;
            if (width >= brokenUnder) return Seen::Nothing;
            last.end = open + width;
            if (kept && !kept->empty()) kept->back().end = last.end;
            return Seen::BrokenHalf;
    }
}

CutoutWatch::Seen CutoutWatch::Record(bool shown, std::uint64_t stubWidth, std::uint64_t total) {
    ++count;
    startSeen = shown;
    stub = stubWidth;
    if (shown) start.Add(stubWidth, endBitClose);
    end.Add(total, endBitClose);
    last = CutoutSpan{endBitClose, endBitClose + total};
    if (kept) kept->push_back(last);
    phase = Phase::AfterCutout;
    return Seen::Cutout;
}

}  // namespace timing
