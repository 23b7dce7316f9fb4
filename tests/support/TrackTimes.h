// TrackTimes: a DCC signal as exact half-bit widths in microseconds, sampled
// at any rate the way an analyzer would see it, so a test at 25 kHz can say
// "a one half of 58 us" rather than "one or two samples".
//
//   TrackTimes signal;
//   signal.Ones(14).Zero().Byte(0x03).Zero().Byte(0x3F).Zero().Byte(0x3C).One();
//   signal.Packet(14, {0xFF, 0x00, 0xFF});                 // the same shape in one call
//   signal.Halves({100, 400});                             // a stretched zero
//   std::vector<U64> edges = signal.Sampled(50'000, Sampling::Late, seed);
//
// The signal starts with a lead-in level (LeadInUs) that ends in an edge, where
// the first half-bit begins; the level at sample 0 is high unless Inverted(). Sampled() places
// every edge on the sample grid, shifted by a random fraction of a sample (seeded) so that tests do
// not depend on where the grid happens to fall:
//   Late       each edge on the first sample at or after it, as a sampler sees it
//   LateOrEarly each edge at random on the sample just before it or just after it
// Edges that would land on the same sample or before the previous one move to
// the next sample, as a pulse shorter than a sample would show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

enum class Sampling { Late, LateOrEarly };

class TrackTimes {
public:
    static constexpr double LeadInUs = 300;

    TrackTimes& OneHalfUs(double us);
    TrackTimes& ZeroHalfUs(double us);

    TrackTimes& Half(double us);
    TrackTimes& Halves(std::initializer_list<double> us);
    TrackTimes& One();
    TrackTimes& Ones(unsigned count);
    TrackTimes& Zero();
    TrackTimes& Byte(U8 value);
    // Preamble, packet start bit, bytes with their separator bits, end bit.
    TrackTimes& Packet(unsigned preambleBits, std::initializer_list<U8> bytes);
    TrackTimes& Packet(unsigned preambleBits, const std::vector<U8>& bytes);
    TrackTimes& Inverted();

    // Time of the last edge so far, in microseconds after the first sample.
    double NowUs() const { return nowUs; }
    bool InitialHigh() const { return initialHigh; }
    std::size_t EdgeCount() const { return timesUs.size(); }

    std::vector<U64> Sampled(U32 sampleRateHz, Sampling sampling, unsigned seed) const;

private:
    std::vector<double> timesUs{LeadInUs};
    double nowUs = LeadInUs;
    double oneHalfUs = 58;
    double zeroHalfUs = 100;
    bool initialHigh = true;
};

// The checksum byte that makes the bytes XOR to 0, appended.
std::vector<U8> WithChecksum(std::initializer_list<U8> data);
