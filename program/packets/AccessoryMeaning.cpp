// Basic and extended accessory packets: the decoder, the pair, the output
// or aspect, and CV access on the main.
#include "packets/MeaningParts.h"

namespace packets::meaning {

namespace {

void SetAccessoryAddress(Meaning& m, Bytes b, const ReadingChoices& choices) {
    m.fields |= HasAccessory;
    AccessoryField& a = m.accessory;
    // The decoder's three high bits come inverted in bits 4 to 6 of the second byte, its low six
    // plain in the first: 0xBF 0x86 gives 7 << 6 | 63 = 511.
    a.decoder = static_cast<std::uint16_t>(((~b[1] & 0x70U) << 2) | (b[0] & 0x3FU));
    a.pair = (b[1] >> 1) & 3U;
    // Signed, since decoder 0 gives -3 before the offset. Decoder 511 with pair 3 gives 2041 + 3 =
    // 2044.
    a.firstUserAddress = std::int32_t{a.decoder} * 4 - 3 + choices.accessoryOffset;
    a.userAddress = a.firstUserAddress + a.pair;
}

}  // namespace

// The address is set before the form is known, so a packet that fits no form below keeps its
// address without a kind being set here. Under two bytes, only the space is set.
void Accessory(Meaning& m, Bytes b, const ReadingChoices& choices) {
    m.space = Space::Accessory;
    if (b.size() < 2) return;
    SetAccessoryAddress(m, b, choices);
    const std::uint8_t b1 = b[1];
    const std::size_t n = b.size();
    if (b1 & 0x80) {  // basic: 1AAADAAR
        if (n == 2) {
            const bool stop = b[0] == 0xBF && b1 == 0x86;
            SetKind(m, Kind::Accessory, stop ? Detail::EmergencyStop : Detail::None);
            m.accessory.output = Bit(b1, 0);
            m.accessory.active = Bit(b1, 3) != 0;
        } else if (n == 5 && (Bit(b1, 3) || (b1 & 0x0F) == 0) && (b[2] & 0xF0) == 0xE0 &&
                   SetLongFormCv(m, b.subspan(2))) {
            // 1AAA1AAR: the CVs of one output; 1AAA0000: of the whole decoder.
            SetKind(m, Kind::AccessoryCv);
            // With bit 3 clear, the test above let through only a zero low nibble: no single
            // output is meant, so the pair and user address are withdrawn.
            if (!Bit(b1, 3)) {
                m.accessory.hasPair = false;
                m.accessory.userAddress = 0;
            }
        }
        return;
    }
    if (n == 2 && Bit(b1, 3)) {  // 0AAA1AAT
        SetKind(m, Kind::AccessoryNop);
        if (Bit(b1, 0)) m.space = Space::ExtendedAccessory;
        return;
    }
    if ((b1 & 0x09) == 0x01) {  // 0AAA0AA1: extended
        m.space = Space::ExtendedAccessory;
        if (n == 3) {
            const bool stop = b[0] == 0xBF && b1 == 0x07 && b[2] == 0;
            SetKind(m, Kind::ExtendedAccessory, stop ? Detail::EmergencyStop : Detail::None);
            m.accessory.aspect = b[2];
        } else if (n == 5 && (b[2] & 0xF0) == 0xE0 && SetLongFormCv(m, b.subspan(2))) {
            SetKind(m, Kind::AccessoryCv);
        }
        return;
    }
    if (n == 4 && (b1 & 0x0C) == 0x0C) {  // 0AAA11VV VVVVVVVV DDDDDDDD
        SetKind(m, Kind::AccessoryCv, Detail::LegacyCv);
        // Bits 1 and 2, already read as a pair, here hold a fixed one and the number's top bit.
        m.accessory.hasPair = false;
        m.accessory.userAddress = 0;
        // Sent as one less than the CV: top bits 0 and 0x1C give CV 29; the range is 1 to 1024.
        const std::uint32_t number = ((std::uint32_t{b1} & 3U) << 8 | b[2]) + 1;
        SetCv(m, CvOp::Write, number, b.subspan(3, 1));
    }
}

}  // namespace packets::meaning
