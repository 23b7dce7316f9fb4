// Reads one cutout: its timing against the end bit, the detector's bytes by
// channel window, their symbols, the datagrams in the context of the packet
// before it, and the faults. A pure function of its inputs.
//
// Windows in microseconds from the end bit's closing edge: the cutout starts
// at 26-32 and ends at 454-488; channel 1 bytes lie within 80-177, channel 2
// bytes within 193-454. A byte belongs to channel 1 when it starts before
// 185 us, halfway between the windows.
#pragma once

#include <cstdint>
#include <span>

#include "railcom/CutoutAnswer.h"
#include "railcom/PacketContext.h"
#include "railcom/UartReader.h"

namespace railcom {

struct CutoutWindows {
    static constexpr double StartMin = 26, StartMax = 32;
    static constexpr double EndMin = 454, EndMax = 488;
    static constexpr double Ch1Start = 80, Ch1End = 177;
    static constexpr double Ch2Start = 193, Ch2End = 454;
    static constexpr double ChannelSplit = 185;
    // What tolerant readers accept for real decoders.
    static constexpr double WideCh1Start = 32, WideCh2End = 488;
};

struct CutoutTimes {
    std::uint64_t endBit = 0;  // the end bit's closing edge
    std::uint64_t start = 0;   // where the rails go quiet (0 with startSeen false)
    std::uint64_t end = 0;     // where the track signal comes back
    bool startSeen = true;
};

// bytes: the detector's bytes that start inside the cutout, in order.
// Below the readable rate only the cutout's timing is read, and so without
// a detector (detector false): nothing can be said of the answers then, not
// even that a CV read got none.
CutoutAnswer ReadCutout(const CutoutTimes& times, const PacketContext& context,
                        std::span<const UartByte> bytes, std::uint32_t sampleRateHz,
                        bool detector = true);
// The same into answer, whose memory is reused (a run's cutouts, one after another).
void ReadCutout(const CutoutTimes& times, const PacketContext& context,
                std::span<const UartByte> bytes, std::uint32_t sampleRateHz, bool detector,
                CutoutAnswer& answer);

}  // namespace railcom
