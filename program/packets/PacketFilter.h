// Which packets to show: by loco address, accessory user address, CV number,
// kind, and only those that change the layout. Address and accessory pick
// decoders (either may match); CV, kind and changes narrow what they pick.
// A packet without meaning (broken, bad checksum) passes only when no filter
// is set.
#pragma once

#include <cstdint>
#include <optional>

#include "packets/PacketReader.h"

namespace packets {

struct PacketFilter {
    std::optional<std::uint32_t> address;   // loco, short or long; 0 is the broadcast address
    std::optional<std::int32_t> accessory;  // user address, offset applied
    std::optional<std::uint32_t> cv;
    std::uint32_t kinds = 0;  // bit per Kind; 0 lets every kind through
    bool changesOnly = false;

    void AddKind(Kind kind) { kinds |= 1U << static_cast<unsigned>(kind); }
    bool Active() const { return address || accessory || cv || kinds != 0 || changesOnly; }
    bool Accepts(const Reading& reading) const;
};

}  // namespace packets
