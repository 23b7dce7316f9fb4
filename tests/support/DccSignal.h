// DccSignal: a DCC track signal built from half-bit widths, so that a test
// reads like the signal it checks.
//
//   DccSignal(1'000'000).Ones(14).Zero().Byte(0x37).Zero().Byte(0x74).Zero().Byte(0x43).One()
//   DccSignal(1'000'000).Halves({58, 58, 100})       // widths in microseconds
//   DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43})  // same as the first line
//   DccSignal(2'000'000).HalvesInSamples({116, 200}) // raw widths in samples
//
// The level at sample 0 is high and every half-bit ends in one edge, so the
// first half-bit runs from sample 0 to the first edge, as a host cursor that
// starts at sample 0 measures it. A width in microseconds becomes
// rate * us / 1'000'000 samples, truncated, the same conversion the decoder
// applies to its limits. A width that truncates to 0 samples cannot be an
// edge and is refused (std::invalid_argument), as is a raw width of 0.
//
// Here() is the sample of the last edge so far (0 before any), and Mark(x)
// stores it in x, so a test can note where a bit or byte ends while it
// builds the signal: sig.Ones(14).Mark(preambleEnd).Half(100).Mark(startMid)...
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "hostside/Capture.h"

class DccSignal {
public:
    // Nominal widths of a one half-bit and a zero half-bit, in microseconds.
    static constexpr U64 NominalOneHalfUs = 58;
    static constexpr U64 NominalZeroHalfUs = 100;

    explicit DccSignal(U32 sampleRateHz);

    // Widths used by One(), Zero(), Byte() and Packet() from here on.
    DccSignal& OneHalfUs(U64 us);
    DccSignal& ZeroHalfUs(U64 us);

    // Single half-bits and lists of them.
    DccSignal& Half(U64 us);
    DccSignal& Halves(std::initializer_list<U64> us);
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

    DccSignal& Mark(U64& sample);
    U64 Here() const;

    U32 SampleRate() const { return sampleRateHz; }
    U64 SamplesFor(U64 us) const;
    const std::vector<U64>& Edges() const { return edges; }

    // A complete capture of these edges, one sample longer than the last edge.
    std::shared_ptr<hostside::Capture> ToCapture() const;

private:
    U32 sampleRateHz;
    U64 oneHalfUs = NominalOneHalfUs;
    U64 zeroHalfUs = NominalZeroHalfUs;
    std::vector<U64> edges;
};
