// Which packets to show: by loco address, accessory user address, accessory
// decoder, CV number, kind, bytes, text, and only those that change the
// layout. Address, accessory and decoder pick decoders (any may match); the
// others narrow what they pick. A packet without meaning (broken, bad
// checksum) passes only the filters that read what is shown of it: its
// bytes and its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packets/BytePattern.h"
#include "packets/PacketReader.h"

namespace packets {

struct PacketFilter {
    std::optional<std::uint32_t> address;   // loco, short or long; 0 is the broadcast address
    std::optional<std::int32_t> accessory;  // user address, offset applied
    std::optional<std::uint16_t> decoder;   // accessory decoder address, 0-511
    std::optional<std::uint32_t> cv;
    std::uint32_t kinds = 0;  // bit per Kind; 0 lets every kind through
    bool changesOnly = false;
    std::optional<BytePattern> bytes;
    std::string grep;  // found in the packet's text, letter case aside; empty: not asked

    void AddKind(Kind kind) { kinds |= 1U << static_cast<unsigned>(kind); }
    bool Active() const { return ByMeaning() || bytes || !grep.empty(); }
    bool Accepts(const Packet& packet, const Reading& reading) const;

private:
    bool ByMeaning() const {
        return address || accessory || decoder || cv || kinds != 0 || changesOnly;
    }
    bool PicksDecoder(const Meaning& m) const;
};

}  // namespace packets
