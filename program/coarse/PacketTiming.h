// What the timing of a signal read by the coarse reader still shows, at a
// resolution of one sample period: how many packets came and how many broke
// off, how long their preambles were, how often they came and the gaps
// between them, the cutouts after their end bits, and the lead-in before the
// first. Nothing of a few microseconds (half-bit windows, skews): those the
// rate cannot resolve.
//
// Fed the packets in order; fixed memory.
#pragma once

#include <array>
#include <cstdint>

#include "packets/Packet.h"
#include "timing/RunningStats.h"

namespace coarse {

class PacketTiming {
public:
    static constexpr std::size_t PreambleLengths = 64;  // longer ones share the last count

    explicit PacketTiming(std::uint32_t sampleRateHz) : rateHz(sampleRateHz) {}

    void Add(const packets::Packet& packet);

    std::uint32_t SampleRate() const { return rateHz; }
    std::uint64_t Whole() const { return whole; }
    std::uint64_t Broken() const { return broken; }
    std::uint64_t BadChecksums() const { return badChecksums; }
    // Preamble bits of every packet read, whole or not.
    const timing::RunningStats& PreambleBits() const { return preambleBits; }
    const std::array<std::uint64_t, PreambleLengths>& PreambleCounts() const {
        return preambleCounts;
    }
    // Packets with fewer preamble bits than bits, of those read; a preamble
    // after a RailCom cutout counted with cutoutBits more for the cutout.
    std::uint64_t PreamblesUnder(std::uint32_t bits, std::uint32_t cutoutBits) const;
    // From a whole packet's end bit to the next packet's start bit, in samples.
    const timing::RunningStats& Gaps() const { return gaps; }
    // The long level a cutout makes after an end bit (with the end bit's last
    // half where the probe joins them), in µs.
    const timing::RunningStats& CutoutLevels() const { return cutoutLevels; }
    // Samples before the first packet's preamble after the lead-in (0 when
    // there is none), and the packets whose preamble the capture's start cut,
    // counted apart from the rest.
    std::uint64_t LeadInSamples() const { return leadIn; }
    std::uint64_t LeadInPackets() const { return leadInPackets; }
    bool AnyPacket() const { return whole + broken > 0; }

private:
    void AddCutouts(const packets::Packet& packet);

    std::uint32_t rateHz;
    std::uint64_t whole = 0;
    std::uint64_t broken = 0;
    std::uint64_t badChecksums = 0;
    timing::RunningStats preambleBits;
    std::array<std::uint64_t, PreambleLengths> preambleCounts{};
    std::array<std::uint64_t, PreambleLengths> cutoutPreambleCounts{};  // of those, after a cutout
    std::uint64_t leadInPackets = 0;
    timing::RunningStats gaps;
    timing::RunningStats cutoutLevels;
    std::uint64_t leadIn = 0;
    bool afterWhole = false;  // the packet before was whole
    std::uint64_t lastEnd = 0;
};

}  // namespace coarse
