// Bytes to look for at the start of a packet, as a person writes them: two
// hex digits a byte, '?' for a digit that may be anything ("E? ?? 03"). The
// error-detection byte counts as a byte; a packet matches when its first
// bytes match every one written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "packets/Packet.h"

namespace packets {

class BytePattern {
public:
    // The pattern, or false with what is wrong in error.
    static bool Parse(std::string_view text, BytePattern& pattern, std::string& error);

    bool Matches(std::span<const std::uint8_t> bytes) const;
    std::size_t Size() const { return count; }

private:
    std::array<std::uint8_t, Packet::MaxBytes> values{};
    std::array<std::uint8_t, Packet::MaxBytes> masks{};  // the bits a byte must match
    std::size_t count = 0;
};

}  // namespace packets
