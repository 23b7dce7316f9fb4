#include "packets/PacketFilter.h"

namespace packets {

namespace {

bool IsLocoAddress(const Meaning& m, std::uint32_t address) {
    return (m.space == Space::Loco || m.space == Space::Broadcast) && m.Has(HasAddress) &&
           m.address == address;
}

bool IsAccessoryAddress(const Meaning& m, std::int32_t address) {
    return m.Has(HasAccessory) && m.accessory.hasPair && m.accessory.userAddress == address;
}

}  // namespace

bool PacketFilter::Accepts(const Reading& reading) const {
    if (!Active()) return true;
    if (!reading.meaningful) return false;
    const Meaning& m = reading.meaning;
    if (address || accessory) {
        const bool picked = (address && IsLocoAddress(m, *address)) ||
                            (accessory && IsAccessoryAddress(m, *accessory));
        if (!picked) return false;
    }
    if (cv && !(m.Has(HasCv) && m.cv.hasNumber && m.cv.number == *cv)) return false;
    if (kinds != 0 && ((kinds >> static_cast<unsigned>(m.kind)) & 1U) == 0) return false;
    return !changesOnly || reading.changes;
}

}  // namespace packets
