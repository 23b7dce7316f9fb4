// How the plug-in's profiles class half-bits and bits, in samples,
// so the timing report counts the same half-bits the decoder reads. The
// limits are the plug-in's, converted as it converts them (rate * µs / 1e6,
// truncated); the program does not link the plug-in, so they are restated
// here and a test holds the two together.
#pragma once

#include <cstdint>

namespace timing {

enum class HalfClass : std::uint8_t { Invalid, One, Zero };

// Both ends included.
struct Window {
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    bool Holds(std::uint64_t width) const { return width >= min && width <= max; }
};

struct DecoderWindows {
    // The standard profile (what a decoder must accept).
    Window zeroHalf;
    Window oneHalf;
    std::uint64_t zeroBitMax = 0;
    std::uint64_t oneSkewMax = 0;
    std::uint32_t minPreambleBits = 10;
    // Read anyway, with a marker, when outside the profile.
    Window relaxedZeroHalf;
    Window relaxedOneHalf;
    // A bit beyond these ends the packet.
    std::uint64_t oneSkewLimit = 0;
    std::uint64_t zeroBitLimit = 0;
    // Fewer one bits than this are no preamble at all.
    std::uint32_t shortestPreambleBits = 6;

    HalfClass Classify(std::uint64_t width) const {
        bool relaxed = false;
        return Classify(width, relaxed);
    }
    // The class, and whether only a relaxed window gave it (out of profile).
    HalfClass Classify(std::uint64_t width, bool& relaxed) const {
        relaxed = false;
        if (zeroHalf.Holds(width)) return HalfClass::Zero;
        if (oneHalf.Holds(width)) return HalfClass::One;
        relaxed = true;
        if (relaxedZeroHalf.Holds(width)) return HalfClass::Zero;
        if (relaxedOneHalf.Holds(width)) return HalfClass::One;
        relaxed = false;
        return HalfClass::Invalid;
    }
    // Outside the profile but read through a relaxed window.
    bool OutOfProfile(std::uint64_t width) const {
        return !zeroHalf.Holds(width) && !oneHalf.Holds(width) &&
               Classify(width) != HalfClass::Invalid;
    }
};

// A profile as the plug-in states it, in µs (the preamble in bits).
struct ProfileUs {
    std::uint64_t zeroHalfMin, zeroHalfMax, zeroBitMax, oneHalfMin, oneHalfMax, oneSkewMax;
    std::uint32_t minPreambleBits;
};
// What a decoder must accept: the plug-in's default.
inline constexpr ProfileUs StandardProfileUs{90, 10'000, 12'000, 52, 64, 6, 10};
// What a command station must send: the plug-in's strict timing.
inline constexpr ProfileUs StrictProfileUs{95, 9'900, 12'000, 55, 61, 3, 14};

DecoderWindows ProfileWindows(std::uint32_t rateHz, const ProfileUs& profile);
DecoderWindows StandardProfileWindows(std::uint32_t rateHz);
DecoderWindows StrictProfileWindows(std::uint32_t rateHz);

}  // namespace timing
