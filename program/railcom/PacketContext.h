// What the packet before a cutout asks for, as far as the answers in the
// cutout depend on it: who may answer (any loco, an accessory, a decoder
// logging on) and whether a CV was read or written, so that the same
// datagram ID can be read as what it is in this context.
#pragma once

#include <cstdint>
#include <span>

namespace railcom {

enum class Target : std::uint8_t {
    Other,      // reserved addresses, a packet too short to read
    Idle,       // FF 00 and other system packets
    Broadcast,  // address 0
    Loco,       // multi-function decoders, short and long addresses
    Accessory,  // basic and extended accessory decoders
    Logon,      // address 254: automatic logon
};

enum class CvAccess : std::uint8_t { None, Read, Write, BitAccess };

struct PacketContext {
    Target target = Target::Other;
    std::uint16_t address = 0;  // loco address or accessory user address
    CvAccess cv = CvAccess::None;
    bool xpom = false;           // the long form with a 24-bit CV number
    std::uint32_t cvNumber = 0;  // 1-based, when cv is not None
};

// data: the packet's bytes without the error-detection byte.
PacketContext ContextOf(std::span<const std::uint8_t> data);

}  // namespace railcom
