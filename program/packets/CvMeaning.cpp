// CV access: the long form on the main and in direct service mode, XPOM, and
// the short forms.
#include "packets/MeaningParts.h"

namespace packets::meaning {

namespace {

// 1110CCSS, a 24-bit CV number, then 0-4 data bytes.
bool SetXpom(Meaning& m, Bytes b) {
    const unsigned cc = (b[0] >> 2) & 3U;
    // The packet carries the CV number less one: bytes 00 00 1C give 28 + 1, CV 29.
    const std::uint32_t number = (std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]) + 1;
    const Bytes data = b.subspan(4);
    bool known = false;
    // A read carries no data and a write needs at least one byte; any other mix returns false with
    // m untouched.
    if (cc == 1 && data.empty()) {
        SetCv(m, CvOp::Read, number, data);
        known = true;
    } else if (cc == 3 && !data.empty()) {
        SetCv(m, CvOp::Write, number, data);
        known = true;
    } else if (cc == 2 && data.size() == 1) {
        // The last argument refuses a bit verify, so only bit writes are taken here.
        known = SetCvBit(m, number, data[0], true);
    }
    if (known) {
        m.cv.sequence = b[0] & 3U;
        m.kind = Kind::Xpom;
    }
    return known;
}

// 1111CCCC with one or two data bytes.
void ShortFormCv(Meaning& m, Bytes b) {
    const unsigned cccc = b[0] & 0x0FU;
    const std::size_t n = b.size();
    std::uint32_t number = 0;
    if (cccc == 0x2 && n == 2) number = 23;
    if (cccc == 0x3 && n == 2) number = 24;
    // Both data bytes are stored under CV 17; Layout::ApplyCv later gives the second one the next
    // number, CV 18.
    if (cccc == 0x4 && n == 3) number = 17;
    if (cccc == 0x5 && n == 3) number = 31;
    if (number != 0) {
        SetKind(m, Kind::CvShort);
        SetCv(m, CvOp::Write, number, b.subspan(1));
    } else if (cccc == 0x9 && n == 2) {
        // The data byte 0AAAAAAA is the short address that stays unlocked.
        const bool lock = Bit(b[1], 7) == 0;
        // With the top bit set the kind is Unknown, but the detail and the value still say what
        // was sent.
        SetKind(m, lock ? Kind::CvShort : Kind::Unknown,
                lock ? Detail::DecoderLock : Detail::NoDecoderLock);
        m.value = b[1];
    }
}

}  // namespace

void SetCv(Meaning& m, CvOp op, std::uint32_t number, Bytes values) {
    m.fields |= HasCv;
    m.cv.op = op;
    m.cv.hasNumber = true;
    m.cv.number = number;
    m.cv.valueCount = static_cast<std::uint8_t>(values.size());
    for (std::size_t i = 0; i < values.size() && i < m.cv.values.size(); ++i) {
        m.cv.values[i] = values[i];
    }
}

bool SetCvBit(Meaning& m, std::uint32_t number, std::uint8_t data, bool writeOnly) {
    // The byte reads 111KDBBB: K chooses write over verify, D is the bit's value and BBB its
    // position. 0xFD writes 1 to bit 5; a byte without the three leading ones is refused before m
    // is touched.
    if ((data & 0xE0) != 0xE0) return false;
    const bool write = Bit(data, 4) != 0;
    if (writeOnly && !write) return false;
    const std::uint8_t value = Bit(data, 3);
    // The span covers a local variable, which is fine because SetCv copies the byte before
    // returning.
    SetCv(m, write ? CvOp::BitWrite : CvOp::BitVerify, number, Bytes(&value, 1));
    m.cv.bit = data & 0x07;
    return true;
}

bool SetLongFormCv(Meaning& m, Bytes b) {
    const unsigned cc = (b[0] >> 2) & 3U;
    // Ten bits hold the number less one: low bits 01 and a second byte of 0 give 256 + 1, CV 257.
    // The kind is left to the caller, unlike in SetXpom.
    const std::uint32_t number = ((std::uint32_t{b[0]} & 3U) << 8 | b[1]) + 1;
    switch (cc) {
        case 1:
            SetCv(m, CvOp::Verify, number, b.subspan(2, 1));
            return true;
        case 3:
            SetCv(m, CvOp::Write, number, b.subspan(2, 1));
            return true;
        case 2:
            return SetCvBit(m, number, b[2], false);
        default:
            return false;
    }
}

// Needs at least one byte, since the first is read before any length check. A packet of a length
// no form has leaves m as it was.
void CvAccess(Meaning& m, Bytes b) {
    if ((b[0] & 0xF0) == 0xF0) {
        ShortFormCv(m, b);
        return;
    }
    // The long form and XPOM are told apart by their length.
    if (b.size() == 3) {
        if (SetLongFormCv(m, b)) m.kind = Kind::Cv;
    } else if (b.size() >= 4 && b.size() <= 8) {
        SetXpom(m, b);
    }
}

}  // namespace packets::meaning
