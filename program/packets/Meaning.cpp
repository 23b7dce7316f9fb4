#include "packets/Meaning.h"

namespace packets {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t Bit(std::uint8_t byte, unsigned position) {
    return static_cast<std::uint8_t>((byte >> position) & 1U);
}

void SetKind(Meaning& m, Kind kind, Detail detail = Detail::None) {
    m.kind = kind;
    m.detail = detail;
}

// The values of a speed instruction: 0 stop, 1 emergency stop, from 2 steps.
void SetSpeed(Meaning& m, unsigned steps, bool forward, unsigned step, bool stop, bool emergency) {
    m.kind = Kind::Speed;
    m.fields |= HasSpeed;
    m.speed.steps = static_cast<std::uint8_t>(steps);
    m.speed.direction = forward ? Direction::Forward : Direction::Reverse;
    m.speed.step = static_cast<std::uint8_t>(step);
    m.speed.stop = stop;
    m.speed.emergency = emergency;
}

void SetFunctions(Meaning& m, unsigned first, unsigned count, std::uint32_t on) {
    m.fields |= HasFunctions;
    m.functions.first = static_cast<std::uint8_t>(first);
    m.functions.count = static_cast<std::uint8_t>(count);
    m.functions.on = on & ((count >= 32) ? ~0U : ((1U << count) - 1U));
}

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

// Bit manipulation data 111KDBBB: K write or verify, D the value, BBB the bit.
bool SetCvBit(Meaning& m, std::uint32_t number, std::uint8_t data, bool writeOnly) {
    if ((data & 0xE0) != 0xE0) return false;
    const bool write = Bit(data, 4) != 0;
    if (writeOnly && !write) return false;
    const std::uint8_t value = Bit(data, 3);
    SetCv(m, write ? CvOp::BitWrite : CvOp::BitVerify, number, Bytes(&value, 1));
    m.cv.bit = data & 0x07;
    return true;
}

// 1110CCVV VVVVVVVV DDDDDDDD, on the main and in direct service mode alike
// (there the first byte is 0111CCVV).
bool SetLongFormCv(Meaning& m, Bytes b) {
    const unsigned cc = (b[0] >> 2) & 3U;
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

// 1110CCSS, a 24-bit CV number, then 0-4 data bytes.
bool SetXpom(Meaning& m, Bytes b) {
    const unsigned cc = (b[0] >> 2) & 3U;
    const std::uint32_t number = (std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]) + 1;
    const Bytes data = b.subspan(4);
    bool known = false;
    if (cc == 1 && data.empty()) {
        SetCv(m, CvOp::Read, number, data);
        known = true;
    } else if (cc == 3 && !data.empty()) {
        SetCv(m, CvOp::Write, number, data);
        known = true;
    } else if (cc == 2 && data.size() == 1) {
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
    if (cccc == 0x4 && n == 3) number = 17;
    if (cccc == 0x5 && n == 3) number = 31;
    if (number != 0) {
        SetKind(m, Kind::CvShort);
        SetCv(m, CvOp::Write, number, b.subspan(1));
    } else if (cccc == 0x9 && n == 2) {
        SetKind(m, Kind::CvShort, Detail::DecoderLock);
        m.value = b[1];
    }
}

void DecoderControl(Meaning& m, Bytes b) {
    const std::uint8_t c = b[0];
    if (b.size() == 1) {
        switch (c) {
            case 0x00:
                return SetKind(m, Kind::Reset);
            case 0x01:
                return SetKind(m, Kind::HardReset);
            case 0x02:
            case 0x03:
                return SetKind(m, Kind::DecoderControl, Detail::FactoryTest);
            case 0x0A:
            case 0x0B:
                SetKind(m, Kind::DecoderControl, Detail::AdvancedAddressing);
                m.value = c & 1U;
                return;
            case 0x0E:
            case 0x0F:
                return SetKind(m, Kind::DecoderControl, Detail::AckRequest);
            default:
                return;
        }
    }
    if ((c == 0x12 || c == 0x13) && b.size() == 2) {
        SetKind(m, Kind::Consist);
        m.fields |= HasConsist;
        m.consistAddress = b[1] & 0x7FU;
        m.consistReversed = c == 0x13;
    }
}

// 128 steps: DSSSSSSS, 0 stop, 1 emergency stop, 2-127 steps 1-126.
void Speed128(Meaning& m, std::uint8_t value) {
    const unsigned v = value & 0x7FU;
    SetSpeed(m, 128, Bit(value, 7) != 0, v >= 2 ? v - 1 : 0, v == 0, v == 1);
}

void AdvancedOperations(Meaning& m, Bytes b) {
    const std::size_t n = b.size();
    switch (b[0]) {
        case 0x3F:
            if (n == 2) Speed128(m, b[1]);
            return;
        case 0x3E:
            if (n == 2) {
                SetKind(m, Kind::Advanced, Detail::RestrictedSpeed);
                m.value = b[1];
            }
            return;
        case 0x3D:
            if (n == 3) {
                SetKind(m, Kind::Advanced, Detail::AnalogFunction);
                m.value = b[1];
                m.value2 = b[2];
            }
            return;
        case 0x3C:  // speed, then F0-F7, F8-F15, ... one byte each
            if (n >= 3 && n <= 6) {
                Speed128(m, b[1]);
                std::uint32_t on = 0;
                for (std::size_t i = 2; i < n; ++i) on |= std::uint32_t{b[i]} << (8 * (i - 2));
                SetFunctions(m, 0, static_cast<unsigned>(8 * (n - 2)), on);
            }
            return;
        default:
            return;
    }
}

// 01DCSSSS.
void BaselineSpeed(Meaning& m, std::uint8_t c, unsigned steps) {
    const bool forward = Bit(c, 5) != 0;
    if (steps == 14) {
        const unsigned s = c & 0x0FU;
        SetSpeed(m, 14, forward, s >= 2 ? s - 1 : 0, s == 0, s == 1);
        SetFunctions(m, 0, 1, Bit(c, 4));  // C is F0 in this mode
        return;
    }
    const unsigned v = (c & 0x0FU) << 1 | Bit(c, 4);
    SetSpeed(m, 28, forward, v >= 4 ? v - 3 : 0, v <= 1, v == 2 || v == 3);
}

void FeatureExpansion(Meaning& m, Bytes b) {
    const std::uint8_t c = b[0];
    const std::size_t n = b.size();
    if (n == 2 && c >= 0xD8 && c <= 0xDF && c != 0xDD) {
        // D8-DC: F29-F68 in eights; DE, DF: F13-F20, F21-F28.
        const unsigned first = c >= 0xDE ? 13 + 8 * (c - 0xDE) : 29 + 8 * (c - 0xD8);
        SetKind(m, Kind::Functions);
        SetFunctions(m, first, 8, b[1]);
        return;
    }
    if ((c == 0xDD && n == 2) || (c == 0xC0 && n == 3)) {
        SetKind(m, Kind::BinaryState);
        m.fields |= HasBinaryState;
        m.binaryStateOn = Bit(b[1], 7) != 0;
        m.binaryStateNumber =
            static_cast<std::uint16_t>((b[1] & 0x7FU) + (n == 3 ? std::uint32_t{b[2]} * 128 : 0));
        return;
    }
    if ((c == 0xC1 || c == 0xC2) && n >= 2) {
        SetKind(m, Kind::FeatureExpansion, c == 0xC1 ? Detail::ModelTime : Detail::SystemTime);
    }
}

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

// The instruction bytes after a multi-function address.
void MultiFunction(Meaning& m, Bytes b, const ReadingChoices& choices) {
    if (b.empty()) return;
    const std::uint8_t c = b[0];
    switch (c >> 5) {
        case 0:
            return DecoderControl(m, b);
        case 1:
            return AdvancedOperations(m, b);
        case 2:
        case 3:
            if (b.size() == 1) BaselineSpeed(m, c, choices.speedSteps);
            return;
        case 4:
            if (b.size() != 1) return;
            SetKind(m, Kind::Functions);
            if (choices.speedSteps == 14) {
                SetFunctions(m, 1, 4, c & 0x0FU);
            } else {
                SetFunctions(m, 0, 5, (c & 0x0FU) << 1 | Bit(c, 4));
            }
            return;
        case 5:
            if (b.size() != 1) return;
            SetKind(m, Kind::Functions);
            SetFunctions(m, Bit(c, 4) ? 5 : 9, 4, c & 0x0FU);
            return;
        case 6:
            return FeatureExpansion(m, b);
        default:
            return CvAccess(m, b);
    }
}

void SetAccessoryAddress(Meaning& m, Bytes b, const ReadingChoices& choices) {
    m.fields |= HasAccessory;
    AccessoryField& a = m.accessory;
    a.decoder = static_cast<std::uint16_t>(((~b[1] & 0x70U) << 2) | (b[0] & 0x3FU));
    a.pair = (b[1] >> 1) & 3U;
    a.userAddress = std::int32_t{a.decoder} * 4 + a.pair - 3 + choices.accessoryOffset;
}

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
        m.accessory.hasPair = false;
        m.accessory.userAddress = 0;
        const std::uint32_t number = ((std::uint32_t{b1} & 3U) << 8 | b[2]) + 1;
        SetCv(m, CvOp::Write, number, b.subspan(3, 1));
    }
}

// Paged mode: with a page written, registers 1-4 are a window of four CVs.
void SetPagedCv(CvField& cv, std::uint8_t page) {
    if (page == 0 || cv.reg > 4) return;
    cv.page = page;
    cv.hasNumber = true;
    cv.number = (std::uint32_t{page} - 1) * 4 + cv.reg;
}

// 0111CCAA AAAAAAAA DDDDDDDD (direct) or 0111CRRR DDDDDDDD (register).
void Service(Meaning& m, Bytes b, std::uint8_t page) {
    m.space = Space::Service;
    m.fields |= HasServiceMode;
    if (b.size() == 3) {
        m.serviceMode = ServiceMode::Direct;
        if (SetLongFormCv(m, b)) SetKind(m, Kind::Service);
        return;
    }
    m.serviceMode = ServiceMode::Register;
    const bool write = Bit(b[0], 3) != 0;
    SetCv(m, write ? CvOp::Write : CvOp::Verify, 0, b.subspan(1, 1));
    m.cv.hasNumber = false;
    m.cv.reg = static_cast<std::uint8_t>((b[0] & 7U) + 1);
    SetPagedCv(m.cv, page);
    SetKind(m, Kind::Service, b[0] == 0x7F && b[1] == 0x08 ? Detail::FactoryReset : Detail::None);
}

void Logon(Meaning& m, Bytes b) {
    m.space = Space::Advanced;
    if (b.size() < 2) return;
    const std::uint8_t c = b[1];
    Detail detail = Detail::None;
    if (c >= 0xFC) detail = Detail::LogonEnable;
    if ((c & 0xF0) == 0xE0) detail = Detail::LogonAssign;
    if ((c & 0xF0) == 0xD0) detail = Detail::LogonSelect;
    SetKind(m, Kind::Logon, detail);
    m.value = c;
}

void LocoAddress(Meaning& m, std::uint32_t address, bool isLong) {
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
        LocoAddress(m, (std::uint32_t{b0} & 0x3FU) << 8 | data[1], true);
        MultiFunction(m, data.subspan(2), choices);
    } else if (b0 == 253) {
        m.space = Space::Advanced;
        SetKind(m, Kind::Advanced, Detail::DataTransfer);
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

namespace {
constexpr std::array<std::string_view, 8> SpaceWords = {
    "broadcast", "loco", "accessory", "extended-accessory",
    "service",   "idle", "reserved",  "advanced"};
constexpr std::array<std::string_view, KindCount> KindWords = {
    "idle",         "reset",         "hard-reset", "decoder-control", "consist",
    "speed",        "advanced",      "functions",  "binary-state",    "feature-expansion",
    "cv",           "xpom",          "cv-short",   "accessory",       "extended-accessory",
    "accessory-cv", "accessory-nop", "service",    "logon",           "unknown"};
constexpr std::array<std::string_view, 5> CvOpWords = {"verify", "write", "bit-verify", "bit-write",
                                                       "read"};
}  // namespace

std::string_view SpaceWord(Space space) {
    return SpaceWords[static_cast<std::size_t>(space)];
}
std::string_view KindWord(Kind kind) {
    return KindWords[static_cast<std::size_t>(kind)];
}
std::string_view CvOpWord(CvOp op) {
    return CvOpWords[static_cast<std::size_t>(op)];
}

bool KindOfWord(std::string_view word, Kind& kind) {
    for (std::size_t i = 0; i < KindWords.size(); ++i) {
        if (KindWords[i] == word) {
            kind = static_cast<Kind>(i);
            return true;
        }
    }
    return false;
}

}  // namespace packets
