// DccSignal: a DCC track signal built from half-bit widths, so that a test
// reads like the signal it checks. It is built in one of two ways:
//
// On one sample grid, for the plug-in and everything that reads samples at one
// rate:
//   DccSignal(1'000'000).Ones(14).Zero().Byte(0x37).Zero().Byte(0x74).Zero().Byte(0x43).One()
//   DccSignal(1'000'000).Halves({58, 58, 100})       // widths in microseconds
//   DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43})  // same as the first line
//   DccSignal(2'000'000).HalvesInSamples({116, 200}) // raw widths in samples
//
//   The level at sample 0 is high and every half-bit ends in one edge, so the
//   first half-bit runs from sample 0 to the first edge, as a host cursor that
//   starts at sample 0 measures it. A width in microseconds becomes
//   rate * us / 1'000'000 samples, truncated, the same conversion the decoder
//   applies to its limits. A width that truncates to 0 samples cannot be an
//   edge and is refused (std::invalid_argument), as is a raw width of 0.
//   Here() is the sample of the last edge so far (0 before any), and Mark(x)
//   stores it in x, so a test can note where a bit or byte ends while it
//   builds the signal: sig.Ones(14).Mark(preambleEnd).Half(100).Mark(startMid)...
//
// In exact times, sampled afterwards at any rate the way an analyzer would see
// it, so a test at 25 kHz can say "a one half of 58 us" rather than "one or two
// samples":
//   DccSignal signal;                                      // no rate: exact times
//   signal.Packet(14, {0xFF, 0x00, 0xFF}).Halves({100, 400});
//   std::vector<U64> edges = signal.Sampled(50'000, Sampling::Late, seed);
//
//   The signal starts with a lead-in level (LeadInUs) that ends in an edge,
//   where the first half-bit begins; the level at sample 0 is high unless
//   Inverted(). Sampled() places every edge on the sample grid, shifted by a
//   random fraction of a sample (seeded) so that tests do not depend on where
//   the grid happens to fall:
//     Late        each edge on the first sample at or after it, as a sampler sees it
//     LateOrEarly each edge at random on the sample just before it or just after it
//   Edges that would land on the same sample or before the previous one move
//   to the next sample, as a pulse shorter than a sample would show.
//   The sample-grid calls (Here, Mark, Edges, ToCapture, ...InSamples) need a
//   rate and throw std::logic_error on a signal in exact times.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "hostside/Capture.h"

enum class Sampling { Late, LateOrEarly };

class DccSignal {
public:
    // Nominal widths of a one half-bit and a zero half-bit, in microseconds.
    static constexpr double NominalOneHalfUs = 58;
    static constexpr double NominalZeroHalfUs = 100;
    // The level before the first half-bit of a signal in exact times.
    static constexpr double LeadInUs = 300;

    // A signal in exact times, to be Sampled() at any rate.
    DccSignal();
    // A signal on the sample grid of this rate.
    explicit DccSignal(U32 sampleRateHz);

    // Widths used by One(), Zero(), Byte() and Packet() from here on.
    DccSignal& OneHalfUs(double us);
    DccSignal& ZeroHalfUs(double us);

    // Single half-bits and lists of them.
    DccSignal& Half(double us);
    DccSignal& Halves(std::initializer_list<double> us);
    // Widths of one integer type, such as {c.oneA, c.oneB} from a table of U64.
    template <typename Whole, typename = std::enable_if_t<std::is_integral_v<Whole>>>
    DccSignal& Halves(std::initializer_list<Whole> us) {
        for (Whole width : us) Half(static_cast<double>(width));
        return *this;
    }
    DccSignal& HalfInSamples(U64 samples);
    DccSignal& HalvesInSamples(std::initializer_list<U64> samples);

    // Whole bits of the current nominal widths.
    DccSignal& One();
    DccSignal& Ones(unsigned count);
    DccSignal& Zero();
    DccSignal& Zeros(unsigned count);
    DccSignal& Bit(bool one);
    // Eight bits, most significant first, without any separator bit.
    DccSignal& Byte(U8 value);
    // Preamble of one bits, packet start bit, the bytes separated by zero
    // bits, and the packet end bit.
    DccSignal& Packet(unsigned preambleBits, std::initializer_list<U8> bytes);
    DccSignal& Packet(unsigned preambleBits, const std::vector<U8>& bytes);
    // The level at sample 0 low instead of high (exact times only).
    DccSignal& Inverted();

    // Time of the last edge so far, in microseconds after the first sample.
    double NowUs() const { return nowUs; }
    bool InitialHigh() const { return initialHigh; }
    std::size_t EdgeCount() const { return timesUs.size(); }
    std::vector<U64> Sampled(U32 sampleRateHz, Sampling sampling, unsigned seed) const;

    // On the signal's own sample grid.
    DccSignal& Mark(U64& sample);
    U64 Here() const;
    U32 SampleRate() const { return sampleRateHz; }
    U64 SamplesFor(double us) const;
    const std::vector<U64>& Edges() const;
    // A complete capture of these edges, one sample longer than the last edge.
    std::shared_ptr<hostside::Capture> ToCapture() const;

private:
    void NeedsGrid(const char* what) const;

    U32 sampleRateHz = 0;  // 0: exact times
    double oneHalfUs = NominalOneHalfUs;
    double zeroHalfUs = NominalZeroHalfUs;
    bool initialHigh = true;
    double nowUs = 0;
    std::vector<double> timesUs;  // every edge, in microseconds
    std::vector<U64> edges;       // every edge on the grid, when there is one
};

// The checksum byte that makes the bytes XOR to 0, appended.
std::vector<U8> WithChecksum(std::initializer_list<U8> data);
