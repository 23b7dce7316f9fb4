// The programming track's acknowledgement as a current-sense comparator shows
// it: a decoder draws at least 60 mA more for 6 ms (+-1 ms) right after a
// service-mode packet it agrees with. The channel idles at the level it
// starts at; a pulse is a stretch at the other level.
#pragma once

#include <cstdint>

namespace railcom {

inline constexpr double AckNominalUs = 6000;
inline constexpr double AckToleranceUs = 1000;

struct AckPulse {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

class AckPulseReader {
public:
    explicit AckPulseReader(bool idleLevel) : idle(idleLevel) {}

    template <typename Sink>
    void Edge(std::uint64_t sample, bool level, Sink&& pulse) {
        if (level != idle) {
            if (!inPulse) {
                inPulse = true;
                from = sample;
            }
        } else if (inPulse) {
            inPulse = false;
            pulse(AckPulse{from, sample});
        }
    }
    // The capture ends at sample: a pulse still open ends there.
    template <typename Sink>
    void Finish(std::uint64_t sample, Sink&& pulse) {
        if (inPulse) pulse(AckPulse{from, sample});
        inPulse = false;
    }

private:
    bool idle;
    bool inPulse = false;
    std::uint64_t from = 0;
};

}  // namespace railcom
