// Recognises the RailCom cutout after an end bit as a capture shows it: the
// probe reads the 0 V cutout as one level, so after the end bit comes one
// long interval (or a short stub, then the rest), and the half-bit after it
// may come out short, broken by the cutout's end. Keeps the count, the
// start and end of each after its end bit, and the last one's span.
//
//   watch.EndBit(close);                 // a packet's end bit closed here
//   switch (watch.Observe(width, open))  // each interval after it
//
// Observe allocates nothing unless a list of every cutout is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "timing/DecoderWindows.h"
#include "timing/SampleClock.h"
#include "timing/WidthStats.h"

namespace timing {

// Where a recognised cutout lies, from the end bit's closing edge to the end
// of the cutout (and of a broken half-bit after it).
struct CutoutSpan {
    std::uint64_t begin;
    std::uint64_t end;
};

class CutoutWatch {
public:
    enum class Seen : std::uint8_t {
        Nothing,    // no cutout, or not watching
        Cutout,     // the interval ended a cutout: see Last(), StartSeen()
        BrokenHalf  // the short half-bit straight after a cutout, part of it
    };

    CutoutWatch(const SampleClock& clock, const DecoderWindows& windows);

    void EndBit(std::uint64_t close) {
        phase = Phase::First;
        endBitClose = close;
    }
    Seen Observe(std::uint64_t width, std::uint64_t open) {
        if (phase == Phase::Off) return Seen::Nothing;
        return Step(width, open);
    }
    // Keeps every cutout found from here on; null keeps none.
    void Keep(std::vector<CutoutSpan>* all) { kept = all; }

    std::uint64_t Count() const { return count; }
    // Only where the signal shows the cutout's start (a short stub after the end bit).
    const WidthStats& Start() const { return start; }
    const WidthStats& End() const { return end; }
    const CutoutSpan& Last() const { return last; }
    // The last cutout showed its start, of this many samples after the end bit.
    bool StartSeen() const { return startSeen; }
    std::uint64_t StartSamples() const { return stub; }
    // The end bit watched last, and whether the last cutout followed it.
    std::uint64_t EndBitClose() const { return endBitClose; }
    bool AfterLastEndBit() const { return count > 0 && endBitClose != 0 && last.begin == endBitClose; }

private:
    enum class Phase : std::uint8_t { Off, First, AfterStub, AfterCutout };

    Seen Step(std::uint64_t width, std::uint64_t open);
    Seen Record(bool shown, std::uint64_t stubWidth, std::uint64_t total);

    std::uint64_t cutoutMin;
    std::uint64_t cutoutMax;
    std::uint64_t stubUnder;     // shorter than any one half-bit
    std::uint64_t brokenUnder;   // a half-bit after a cutout shorter than a one is broken
    Phase phase = Phase::Off;
    std::uint64_t endBitClose = 0;
    std::uint64_t stub = 0;
    bool startSeen = false;
    std::uint64_t count = 0;
    WidthStats start;
    WidthStats end;
    CutoutSpan last{0, 0};
    std::vector<CutoutSpan>* kept = nullptr;
};

}  // namespace timing
