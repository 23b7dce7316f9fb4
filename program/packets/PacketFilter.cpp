/*
 * Decides whether one packet is shown. Accepts goes from the raw bytes through the packet's text
 * to its decoded meaning, and the first condition that fails rejects it. PicksDecoder joins the
 * three ways of naming a decoder with "or", so its result counts as one condition among the rest.
 */
#include "packets/PacketFilter.h"

#include "packets/PacketText.h"

namespace packets {

namespace {

bool IsLocoAddress(const Meaning& m, std::uint32_t address) {
    return (m.space == Space::Loco || m.space == Space::Broadcast) && m.Has(HasAddress) &&
           m.address == address;
}

// An output's own packets, and those to its whole decoder (CV access to
// 1AAA0000 or in the legacy form), which concern its four outputs alike.
bool IsAccessoryAddress(const Meaning& m, std::int32_t address) {
    if (!m.Has(HasAccessory) || m.accessory.Broadcast()) return false;
    const AccessoryField& a = m.accessory;
    if (a.hasPair) return a.userAddress == address;
    // With a first user address of 5, the addresses 5 to 8 match and 9 does not.
    return address >= a.firstUserAddress && address < a.firstUserAddress + 4;
}

bool IsDecoder(const Meaning& m, std::uint16_t decoder) {
    return m.Has(HasAccessory) && m.accessory.decoder == decoder;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Contains(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t from = 0; from + word.size() <= text.size(); ++from) {
        std::size_t i = 0;
        while (i < word.size() && Lower(text[from + i]) == Lower(word[i])) ++i;
        if (i == word.size()) return true;
    }
    return false;
}

}  // namespace

bool PacketFilter::PicksDecoder(const Meaning& m) const {
    return (address && IsLocoAddress(m, *address)) ||
           (accessory && IsAccessoryAddress(m, *accessory)) || (decoder && IsDecoder(m, *decoder));
}

bool PacketFilter::Accepts(const Packet& packet, const Reading& reading) const {
    if (!Active()) return true;
    if (bytes && !bytes->Matches(packet.Bytes())) return false;
    if (!grep.empty() && !Contains(PacketSummaryText(packet, reading).View(), grep)) {
        return false;
    }
    // Must come before the test of meaningful: a broken packet that passed the bytes and text
    // filters is accepted here when nothing asks about meaning.
    if (!ByMeaning()) return true;
    if (!reading.meaningful) return false;
    const Meaning& m = reading.meaning;
    if ((address || accessory || decoder) && !PicksDecoder(m)) return false;
    if (cv && !(m.Has(HasCv) && m.cv.hasNumber && m.cv.number == *cv)) return false;
    // A kind numbered 3 tests bit 3, the value 8. Kind numbers must stay below 32 for the shift to
    // be defined.
    if (kinds != 0 && ((kinds >> static_cast<unsigned>(m.kind)) & 1U) == 0) return false;
    return !changesOnly || reading.changes;
}

}  // namespace packets
