// Follows whether the decoders on the track are in service mode, as a decoder
// does: a service-mode packet right after a reset enters it; any packet that
// is neither a reset nor a service-mode packet leaves it, and so does a gap of
// more than 20 ms without a packet. Only packets a decoder would accept
// (whole, checksum good) count.
#pragma once

#include <cstdint>
#include <span>

#include "packets/Meaning.h"
#include "packets/Packet.h"

namespace packets {

enum class ServiceModeChoice : std::uint8_t {
    Track,   // follow the packets, as above
    Always,  // read every 0111xxxx packet as a service-mode instruction
    Never,   // read them as packets to locos 112-127
};

class ServiceModeTracker {
public:
    explicit ServiceModeTracker(ServiceModeChoice choice = ServiceModeChoice::Track,
                                std::uint32_t sampleRateHz = 0);

    // Whether this packet is to be read as a service-mode instruction; moves
    // the state on past it.
    bool Next(const Packet& packet);
    bool InServiceMode() const { return inServiceMode; }
    // The page register's value written in this service-mode session (0: none),
    // as it stands after the packet Next last read.
    std::uint8_t Page() const { return page; }

private:
    ServiceModeChoice choice;
    std::uint64_t gapLimitSamples;  // 0: no rate, no time-out
    bool inServiceMode = false;
    bool lastWasReset = false;
    bool seenAny = false;
    std::uint64_t lastEnd = 0;
    std::uint8_t page = 0;

    bool Follow(const Packet& packet, bool serviceForm);
};

// 0111 1101 DDDDDDDD: a write of register 6, the page register.
bool IsPageWrite(std::span<const std::uint8_t> data);
// 00 00.
bool IsResetPacket(std::span<const std::uint8_t> data);

}  // namespace packets
