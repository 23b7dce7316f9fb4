/*
 * Reads a packet by its first byte, which selects the address space, and hands the remaining work
 * to that space's reader. Each reader fills the one Meaning passed to it and sets bits in its
 * fields to say which members count. Bytes that match no branch, or a long address without its
 * second byte, leave the defaults: reserved space, unknown kind.
 */
#include "packets/Meaning.h"

#include "packets/MeaningParts.h"

namespace packets {

using namespace meaning;

namespace {

void LocoAddress(Meaning& m, std::uint32_t address, bool isLong) {
    // Only the short address 0 is the broadcast; a long address 0 is an ordinary loco.
    m.space = address == 0 && !isLong ? Space::Broadcast : Space::Loco;
    m.fields |= HasAddress;
    m.address = address;
    m.longAddress = isLong;
}

}  // namespace

bool HasServiceModeForm(std::span<const std::uint8_t> data) {
    return (data.size() == 2 || data.size() == 3) && (data[0] & 0xF0) == 0x70;
}

Meaning Interpret(std::span<const std::uint8_t> data, const ReadingChoices& choices) {
    Meaning m;
    if (data.empty()) return m;
    const std::uint8_t b0 = data[0];
    if (b0 <= 127) {
        // Must come before the short addresses, since 0111xxxx is also the range 112-127; only the
        // caller's choice settles which is meant.
        if (choices.serviceMode && HasServiceModeForm(data)) {
            Service(m, data, choices.page);
            return m;
        }
        LocoAddress(m, b0, false);
        MultiFunction(m, data.subspan(1), choices);
    } else if (b0 <= 191) {
        Accessory(m, data, choices);
    } else if (b0 <= 231) {
        if (data.size() < 2) return m;
        // The low 6 bits of the first byte are the high part: C3 E8 gives 3 * 256 + 232 = 1000.
        LocoAddress(m, (std::uint32_t{b0} & 0x3FU) << 8 | data[1], true);
        MultiFunction(m, data.subspan(2), choices);
    } else if (b0 == 253) {
        DataTransfer(m, data);
    } else if (b0 == 254) {
        Logon(m, data);
    } else if (b0 == 255 && data.size() == 2 && data[1] == 0) {
        m.space = Space::Idle;
        SetKind(m, Kind::Idle);
    } else if (b0 == 255 && data.size() >= 2) {
        SetKind(m, Kind::Unknown, Detail::SystemCommand);
    }
    return m;
}

}  // namespace packets
