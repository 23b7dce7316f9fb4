/*
 * Builds a signal as a growing list of absolute edge times, then turns it into sample numbers.
 * Bits, bytes and packets all come down to Half, which advances the running time and records an
 * edge there. Sampled only reads that list, so one signal can be sampled repeatedly at different
 * rates or seeds.
 */
#include "support/TrackTimes.h"

#include <cmath>
#include <random>

// Affects only bits added afterwards, since earlier widths are already summed into edge times.
TrackTimes& TrackTimes::OneHalfUs(double us) {
    oneHalfUs = us;
    return *this;
}

TrackTimes& TrackTimes::ZeroHalfUs(double us) {
    zeroHalfUs = us;
    return *this;
}

TrackTimes& TrackTimes::Half(double us) {
    nowUs += us;
    timesUs.push_back(nowUs);
    return *this;
}

TrackTimes& TrackTimes::Halves(std::initializer_list<double> us) {
    for (double width : us) Half(width);
    return *this;
}

TrackTimes& TrackTimes::One() {
    return Half(oneHalfUs).Half(oneHalfUs);
}

TrackTimes& TrackTimes::Ones(unsigned count) {
    for (unsigned i = 0; i < count; ++i) One();
    return *this;
}

TrackTimes& TrackTimes::Zero() {
    return Half(zeroHalfUs).Half(zeroHalfUs);
}

// Most significant bit first: 0x03 gives six zeros, then two ones. The separator bit is left to
// the caller.
TrackTimes& TrackTimes::Byte(U8 value) {
    for (int bit = 7; bit >= 0; --bit) {
        if ((value >> bit) & 1) {
            One();
        } else {
            Zero();
        }
    }
    return *this;
}

TrackTimes& TrackTimes::Packet(unsigned preambleBits, std::initializer_list<U8> bytes) {
    return Packet(preambleBits, std::vector<U8>(bytes));
}

TrackTimes& TrackTimes::Packet(unsigned preambleBits, const std::vector<U8>& bytes) {
    Ones(preambleBits);
    for (U8 value : bytes) Zero().Byte(value);
    return One();
}

TrackTimes& TrackTimes::Inverted() {
    initialHigh = !initialHigh;
    return *this;
}

std::vector<U64> TrackTimes::Sampled(U32 sampleRateHz, Sampling sampling, unsigned seed) const {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::bernoulli_distribution early(0.5);
    const double phase = fraction(random);  // where the grid falls against the signal
    std::vector<U64> edges;
    edges.reserve(timesUs.size());
    for (double us : timesUs) {
        // At 50 kHz the lead-in edge at 300 us falls at 15 plus the phase: normally sample 16, or
        // 15 when early.
        const double at = us * sampleRateHz / 1e6 + phase;
        double sample = std::ceil(at);
        if (sampling == Sampling::LateOrEarly && early(random)) sample = std::floor(at);
        U64 edge = static_cast<U64>(sample);
        // Keeps edges strictly increasing: positions 10.2 and 10.7 both round up to 11, so the
        // second becomes 12.
        if (!edges.empty() && edge <= edges.back()) edge = edges.back() + 1;
        edges.push_back(edge);
    }
    return edges;
}

std::vector<U8> WithChecksum(std::initializer_list<U8> data) {
    std::vector<U8> bytes(data);
    U8 sum = 0;
    for (U8 value : bytes) sum ^= value;
    bytes.push_back(sum);
    return bytes;
}
