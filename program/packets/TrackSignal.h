// A command station's track signal at nominal timing, built packet by packet
// as the edges between half-bits: one half-bits of 58 us, zero half-bits of
// 100 us, the level high at sample 0 and changing at every half-bit's end.
// Each packet: the preamble's one bits, the packet start bit, the bytes with a
// zero bit before each, the error-detection byte computed here, the end bit.
#pragma once

#include <cstdint>
#include <span>

namespace packets {

class TrackSignal {
public:
    static constexpr unsigned OneHalfUs = 58;
    static constexpr unsigned ZeroHalfUs = 100;
    static constexpr unsigned DefaultPreambleBits = 16;

    explicit TrackSignal(std::uint32_t sampleRateHz) : sampleRateHz(sampleRateHz) {}

    // Calls edge(sample) for every edge of the packet, in order.
    template <typename EdgeSink>
    void AddPacket(std::span<const std::uint8_t> data, unsigned preambleBits, EdgeSink&& edge) {
        for (unsigned i = 0; i < preambleBits; ++i) AddBit(true, edge);
        std::uint8_t check = 0;
        for (std::uint8_t byte : data) {
            AddBit(false, edge);
            AddByte(byte, edge);
            check = static_cast<std::uint8_t>(check ^ byte);
        }
        AddBit(false, edge);
        AddByte(check, edge);
        AddBit(true, edge);
    }

    // The sample the signal has reached: after the last edge, one more one
    // half-bit, so the end bit's closing edge lies inside the capture.
    std::uint64_t Length() const { return SampleAt(elapsedUs + OneHalfUs); }
    std::uint32_t SampleRate() const { return sampleRateHz; }

private:
    template <typename EdgeSink>
    void AddHalf(unsigned us, EdgeSink& edge) {
        elapsedUs += us;
        edge(SampleAt(elapsedUs));
    }
    template <typename EdgeSink>
    void AddBit(bool one, EdgeSink& edge) {
        const unsigned us = one ? OneHalfUs : ZeroHalfUs;
        AddHalf(us, edge);
        AddHalf(us, edge);
    }
    template <typename EdgeSink>
    void AddByte(std::uint8_t byte, EdgeSink& edge) {
        for (int bit = 7; bit >= 0; --bit) AddBit(((byte >> bit) & 1U) != 0, edge);
    }
    // Times stay in whole microseconds, so widths do not drift at any rate.
    std::uint64_t SampleAt(std::uint64_t us) const { return us * sampleRateHz / 1'000'000; }

    std::uint32_t sampleRateHz;
    std::uint64_t elapsedUs = 0;
};

}  // namespace packets
