/*
 * Writes a decoded packet as a line of text. FullText joins WhoText, which names the addressee,
 * and AddWhat, which names the instruction; AddWhat sorts first by address space, then by kind,
 * and leaves the rest to AddOther, which goes by detail. All of them append to a ShortText, which
 * keeps its characters in an inline buffer until AddToLonger moves them to a heap string. The Has
 * flags are checked where a packet may lack the fields, so that defaults are not written as if
 * they had been sent.
 */
#include "packets/MeaningText.h"

#include <algorithm>

#include "packets/LogonText.h"

namespace packets {

// Copies only the characters set: a short text costs what it holds.
ShortText& ShortText::operator=(const ShortText& other) {
    if (this == &other) return *this;
    length = other.length;
    // With a longer string the inline characters are out of use and are not copied; without one,
    // any string this text had must go, or it would hide the copied characters.
    if (other.longer) {
        longer = std::make_unique<std::string>(*other.longer);
    } else {
        longer.reset();
        std::copy_n(other.chars.data(), length, chars.data());
    }
    return *this;
}

ShortText& ShortText::AddToLonger(std::string_view text) {
    // The first call moves the inline characters over, so from then on the string holds the whole
    // text and not just its tail. The reserve leaves room for later additions without another
    // allocation soon after.
    if (!longer) {
        longer = std::make_unique<std::string>();
        longer->reserve(2 * Capacity + text.size());
        longer->assign(chars.data(), length);
    }
    longer->append(text);
    return *this;
}

void ShortText::CutTo(std::size_t size) {
    if (longer) {
        // The minimum matters: resize with a larger size would lengthen the string with zero
        // characters. A text once moved to the string stays there, even when cut short.
        longer->resize(std::min(size, longer->size()));
    } else {
        length = std::min(size, length);
    }
}

ShortText& ShortText::Number(std::int64_t value) {
    // The longest value, the lowest 64-bit one, takes 19 digits and a sign, so 21 characters are
    // enough. They are filled from the end backwards, as the division yields the last digit first.
    char digits[21];
    char* end = digits + sizeof digits;
    char* first = end;
    // The sign is removed in unsigned arithmetic, because negating the lowest signed value would
    // overflow. For -42 the subtraction wraps round to 42.
    auto rest =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The test comes after the body so that 0 still gives one digit.
    do {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) *--first = '-';
    return Add(std::string_view(first, static_cast<std::size_t>(end - first)));
}

// Two digits, leading zero kept and no 0x before them, so that calls in a row join into one longer
// number.
ShortText& ShortText::Hex(std::uint8_t byte) {
    constexpr char Digits[] = "0123456789ABCDEF";
    const char pair[2] = {Digits[byte >> 4], Digits[byte & 0x0F]};
    return Add(std::string_view(pair, 2));
}

namespace {

std::string_view DirectionWord(Direction direction) {
    return direction == Direction::Forward ? "forward" : "reverse";
}

// The 128-step mode has 126 speeds, so its fraction reads "63/126"; the other modes count up to
// their own number.
unsigned TopStep(const SpeedField& speed) {
    return speed.steps == 128 ? 126 : speed.steps;
}

// The numbers with the chosen state, runs of neighbours joined: "F1 F3-F4".
bool AddRuns(ShortText& text, unsigned first, std::span<const std::int8_t> states,
             std::int8_t state) {
    bool any = false;
    for (std::size_t i = 0; i < states.size();) {
        if (states[i] != state) {
            ++i;
            continue;
        }
        // With first 1 and states 1, 0, 1, 1, the run at index 0 gives "F1"; the next starts at 2,
        // extends to 3 and gives " F3-F4". The search then goes on after the run, so no number is
        // written twice.
        std::size_t last = i;
        while (last + 1 < states.size() && states[last + 1] == state) ++last;
        text.Add(any ? " F" : "F").Number(first + i);
        if (last > i) text.Add("-F").Number(first + last);
        any = true;
        i = last + 1;
    }
    return any;
}

// "CV17 = 192, CV18 = 18": forms that carry several bytes write the CVs
// that follow the first.
void AddValues(ShortText& text, const CvField& cv) {
    // Both limits are needed: valueCount says how many bytes were sent, and the array's size keeps
    // a larger count from reading past it. A count of 0 writes nothing.
    for (std::size_t i = 0; i < cv.valueCount && i < cv.values.size(); ++i) {
        if (i != 0) text.Add(", CV").Number(cv.number + i);
        text.Add(" = ").Number(cv.values[i]);
    }
}

void AddPacketFunctions(ShortText& text, const FunctionsField& functions) {
    std::array<std::int8_t, 32> states{};
    // More than 32 would overrun the array and shift a 32-bit mask too far, so the count is cut.
    const std::size_t count = std::min<std::size_t>(functions.count, states.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Bit i stands for F(first + i): first 5, count 4 and mask 0101 give "F5 F7 on, F6 F8
        // off".
        states[i] = static_cast<std::int8_t>((functions.on >> i) & 1U);
    }
    AddFunctions(text, functions.first, std::span<const std::int8_t>(states.data(), count));
}

// Indexed by register number less 1: register 5 is CV29, and register 6 holds the page.
constexpr std::array<std::string_view, 8> RegisterNames = {"CV1",  "CV2",  "CV3", "CV4",
                                                           "CV29", "page", "CV7", "CV8"};

void AddService(ShortText& text, const Meaning& m) {
    // Comes before the modes, as the reset is told by its detail and needs no CV or register text.
    if (m.detail == Detail::FactoryReset) {
        text.Add("factory reset (register 8 = 8)");
        return;
    }
    const CvField& cv = m.cv;
    if (m.serviceMode == ServiceMode::Direct) {
        text.Add("direct mode: ");
        AddCv(text, cv);
        return;
    }
    // A page other than 0 means the register was resolved to a CV, so both are given: page 2,
    // register 3 is CV (2 - 1) * 4 + 3 = 7.
    if (cv.page != 0) {
        text.Add("paged mode: ");
        AddCv(text, cv);
        text.Add(" (page ").Number(cv.page).Add(" register ").Number(cv.reg).Add(')');
        return;
    }
    text.Add("register mode: ").Add(CvOpWord(cv.op)).Add(" register ").Number(cv.reg);
    // The mask keeps the index within the eight names even if reg is 0, where reg - 1 is negative.
    text.Add(" (").Add(RegisterNames[(cv.reg - 1) & 7]).Add(") = ").Number(cv.values[0]);
}

void AddAccessory(ShortText& text, const Meaning& m) {
    const AccessoryField& a = m.accessory;
    // The form without a pair names only the decoder, and WhoText has already written that.
    if (a.hasPair) text.Add("decoder ").Number(a.decoder).Add(" pair ").Number(a.pair).Add(": ");
    switch (m.kind) {
        case Kind::Accessory:
            if (m.detail == Detail::EmergencyStop) {
                text.Add("emergency stop");
            } else {
                text.Add("output ").Number(a.output).Add(a.active ? " on" : " off");
            }
            return;
        case Kind::ExtendedAccessory:
            text.Add("aspect ").Number(a.aspect);
            // Checked before aspect 0, so that an emergency stop is not called an absolute stop as
            // well.
            if (m.detail == Detail::EmergencyStop) {
                text.Add(" (emergency stop)");
            } else if (a.aspect == 0) {
                text.Add(" (absolute stop)");
            }
            return;
        case Kind::AccessoryCv:
            AddCv(text, m.cv);
            if (m.detail == Detail::LegacyCv) text.Add(" (legacy form)");
            return;
        case Kind::AccessoryNop:
            text.Add("no operation");
            return;
        default:
            text.Add("unknown instruction");
            return;
    }
}

void AddDecoderControl(ShortText& text, const Meaning& m) {
    switch (m.detail) {
        case Detail::FactoryTest:
            text.Add("factory test");
            return;
        case Detail::AdvancedAddressing:
            text.Add(m.value ? "long address on (CV29 bit 5)" : "long address off (CV29 bit 5)");
            return;
        case Detail::AckRequest:
            text.Add("acknowledgement request");
            return;
        // Writes nothing, which makes FullText drop its colon.
        default:
            return;
    }
}

void AddOther(ShortText& text, const Meaning& m, std::span<const std::uint8_t> data) {
    switch (m.detail) {
        case Detail::RestrictedSpeed:
            text.Add("restricted speed / special mode 0x").Hex(m.value);
            return;
        case Detail::AnalogFunction:
            text.Add("analog output ").Number(m.value).Add(" = ").Number(m.value2);
            return;
        case Detail::ModelTime:
            text.Add("model time / date");
            return;
        case Detail::SystemTime:
            text.Add("system time");
            return;
        case Detail::DecoderLock:
            text.Add("decoder lock, address ").Number(m.value);
            return;
        case Detail::NoDecoderLock:
            text.Add("no valid decoder lock: its address byte 0x").Hex(m.value);
            text.Add(" has bit 7 set");
            return;
        case Detail::DataTransfer:
            AddDataTransfer(text, m);
            return;
        case Detail::SystemCommand:
            // The second byte is taken from the packet itself, because Interpret sets only the
            // kind and detail for a system command. The size check covers a caller that passes
            // fewer bytes than were decoded.
            text.Add("system command 0x").Hex(data.size() > 1 ? data[1] : 0);
            return;
        default:
            // The logon details have no case above, so they arrive here and are told by their
            // kind.
            if (m.kind == Kind::Logon) {
                AddLogon(text, m);
            } else {
                text.Add("unknown instruction");
            }
            return;
    }
}

}  // namespace

void AddSpeed(ShortText& text, const SpeedField& speed) {
    // Tested first so that an emergency stop is named as one even if stop is set too.
    if (speed.emergency) {
        text.Add("emergency stop ").Add(DirectionWord(speed.direction));
    } else if (speed.stop) {
        text.Add("stop ").Add(DirectionWord(speed.direction));
    } else {
        text.Add("speed ").Number(speed.step).Add('/').Number(TopStep(speed)).Add(' ');
        text.Add(DirectionWord(speed.direction));
    }
    // A moving speed shows its scale in the fraction; a stop has none, so the step mode is added:
    // "stop forward (28 steps)".
    if (speed.stop || speed.emergency) text.Add(" (").Number(speed.steps).Add(" steps)");
}

void AddCv(ShortText& text, const CvField& cv) {
    switch (cv.op) {
        case CvOp::Read:
            text.Add("read CV").Number(cv.number).Add(" and the 3 after it");
            break;
        case CvOp::BitVerify:
        case CvOp::BitWrite:
            text.Add(cv.op == CvOp::BitWrite ? "write CV" : "verify CV").Number(cv.number);
            // For a bit operation values[0] is the bit's value and not a whole byte: "write CV29
            // bit 5 = 1".
            text.Add(" bit ").Number(cv.bit).Add(" = ").Number(cv.values[0]);
            break;
        default:
            text.Add(cv.op == CvOp::Write ? "write CV" : "verify CV").Number(cv.number);
            AddValues(text, cv);
            break;
    }
}

// A state of 1 is on and 0 is off; a number with any other state appears in neither list.
void AddFunctions(ShortText& text, unsigned first, std::span<const std::int8_t> states) {
    const bool anyOn = AddRuns(text, first, states, 1);
    if (anyOn) text.Add(" on");
    // The off list is built apart because the comma belongs before it, and only AddRuns can tell
    // whether there is anything to list.
    ShortText offs;
    if (AddRuns(offs, first, states, 0)) {
        text.Add(anyOn ? ", " : "").Add(offs.View()).Add(" off");
    }
}

ShortText WhoText(const Meaning& m) {
    ShortText text;
    switch (m.space) {
        case Space::Broadcast:
            return text.Add("broadcast");
        case Space::Loco:
            text.Add("loco ").Number(m.address);
            // Long addresses 0-127 name other decoders than the short ones.
            if (m.longAddress && m.address <= 127) text.Add(" (long)");
            return text;
        case Space::Accessory:
        case Space::ExtendedAccessory:
            // Without the flag the accessory fields are defaults, so no decoder or address is
            // given.
            if (!m.Has(HasAccessory)) return text.Add("accessory");
            // Comes before the pair test, so decoder 511 reads as all accessories with or without
            // a pair.
            if (m.accessory.Broadcast()) return text.Add("all accessories");
            if (!m.accessory.hasPair)
                return text.Add("accessory decoder ").Number(m.accessory.decoder);
            return text.Add("accessory ").Number(m.accessory.userAddress);
        case Space::Service:
            return text.Add("service");
        case Space::Idle:
            return text.Add("idle");
        case Space::Reserved:
            return text.Add("reserved");
        case Space::Advanced:
            return text.Add(m.kind == Kind::Logon ? "logon" : "advanced");
    }
    return text;
}

ShortText WhatText(const Meaning& m, std::span<const std::uint8_t> data) {
    ShortText text;
    AddWhat(text, m, data);
    return text;
}

void AddWhat(ShortText& text, const Meaning& m, std::span<const std::uint8_t> data) {
    // Accessory spaces are settled before the switch on kind, since their text needs the decoder
    // and pair that AddAccessory writes.
    if (m.space == Space::Accessory || m.space == Space::ExtendedAccessory) {
        if (m.Has(HasAccessory)) {
            AddAccessory(text, m);
        } else {
            text.Add("unknown instruction");
        }
        return;
    }
    switch (m.kind) {
        // Nothing is added, as WhoText already says "idle".
        case Kind::Idle:
            return;
        case Kind::Reset:
            text.Add("decoder reset");
            return;
        case Kind::HardReset:
            text.Add("hard reset");
            return;
        case Kind::DecoderControl:
            AddDecoderControl(text, m);
            return;
        case Kind::Consist:
            if (m.consistAddress == 0) {
                text.Add("leave consist");
                return;
            }
            text.Add("consist ").Number(m.consistAddress);
            text.Add(m.consistReversed ? ", reversed" : ", normal direction");
            return;
        case Kind::Speed:
            AddSpeed(text, m.speed);
            // A speed packet can carry functions as well; both are then given, as in "speed 5/28
            // forward, F0 on".
            if (m.Has(HasFunctions)) {
                text.Add(", ");
                AddPacketFunctions(text, m.functions);
            }
            return;
        case Kind::Functions:
            AddPacketFunctions(text, m.functions);
            return;
        case Kind::BinaryState:
            // Number 0 addresses every state at once, so it must not be printed as a state of its
            // own.
            if (m.binaryStateNumber == 0) {
                text.Add(m.binaryStateOn ? "all binary states on" : "all binary states off");
                return;
            }
            text.Add("binary state ").Number(m.binaryStateNumber);
            text.Add(m.binaryStateOn ? " on" : " off");
            return;
        case Kind::Cv:
        case Kind::Xpom:
        case Kind::CvShort:
            // A decoder lock under one of these kinds is named by its detail, so it leaves the
            // switch for AddOther instead of being written as a CV access.
            if (m.detail == Detail::DecoderLock) break;
            if (m.kind == Kind::Xpom) text.Add("XPOM ");
            AddCv(text, m.cv);
            if (m.kind == Kind::Xpom) text.Add(", sequence ").Number(m.cv.sequence);
            return;
        case Kind::Service:
            AddService(text, m);
            return;
        default:
            break;
    }
    AddOther(text, m, data);
}

ShortText FullText(const Meaning& m, std::span<const std::uint8_t> data) {
    ShortText text = WhoText(m);
    // Taken before the separator is added, so that the length shows afterwards whether AddWhat
    // wrote anything. For an idle packet it is 4, the text stops at 6 and is cut back to "idle".
    const std::size_t who = text.Length();
    text.Add(": ");
    AddWhat(text, m, data);
    if (text.Length() == who + 2) text.CutTo(who);  // nothing more to say
    return text;
}

}  // namespace packets
