// The instructions to a multi-function decoder: decoder control, consists,
// speed, functions, binary states and the feature expansion; CV access is in
// CvMeaning.cpp.
#include "packets/MeaningParts.h"

namespace packets::meaning {

namespace {

// The values of a speed instruction: 0 stop, 1 emergency stop, from 2 steps.
void SetSpeed(Meaning& m, unsigned steps, bool forward, unsigned step, bool stop, bool emergency) {
    m.kind = Kind::Speed;
    // The flag is added to those already set, since one instruction can carry both a speed and
    // functions.
    m.fields |= HasSpeed;
    m.speed.steps = static_cast<std::uint8_t>(steps);
    m.speed.direction = forward ? Direction::Forward : Direction::Reverse;
    m.speed.step = static_cast<std::uint8_t>(step);
    m.speed.stop = stop;
    m.speed.emergency = emergency;
}

// Bit i of on is F(first + i). The kind is left to the caller, so a speed instruction that also
// carries functions stays a speed.
void SetFunctions(Meaning& m, unsigned first, unsigned count, std::uint32_t on) {
    m.fields |= HasFunctions;
    m.functions.first = static_cast<std::uint8_t>(first);
    m.functions.count = static_cast<std::uint8_t>(count);
    // Bits past count are cleared: a count of 4 gives the mask 0xF. A count of 32 has its own case
    // because shifting a 32-bit value by 32 is undefined.
    m.functions.on = on & ((count >= 32) ? ~0U : ((1U << count) - 1U));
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
                // The low bit is the setting: 0x0A gives 0, 0x0B gives 1.
                m.value = c & 1U;
                return;
            case 0x0E:
            case 0x0F:
                return SetKind(m, Kind::DecoderControl, Detail::AckRequest);
            default:
                return;
        }
    }
    // Only the low seven bits of the second byte are the consist address, so 0x83 gives 3; the
    // direction comes from the instruction byte instead.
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
    // For example 0x83 is forward with v = 3, so step 2; 0x7F is reverse at step 126. Both kinds
    // of stop report step 0.
    SetSpeed(m, 128, Bit(value, 7) != 0, v >= 2 ? v - 1 : 0, v == 0, v == 1);
}

// Each instruction is taken only at its exact length. At another length, or with an unlisted first
// byte, the meaning stays as the caller handed it over.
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
                // The first function byte lands in the lowest eight bits: with n = 4, b[2] is
                // F0-F7 and b[3] is F8-F15, 16 functions in all. The limit of n = 6 gives four
                // bytes, which just fill the 32 bits of on.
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
        // For example 0x75 has s = 5: forward at step 4 of 14, with F0 on.
        SetSpeed(m, 14, forward, s >= 2 ? s - 1 : 0, s == 0, s == 1);
        SetFunctions(m, 0, 1, Bit(c, 4));  // C is F0 in this mode
        return;
    }
    // Here bit 4 is the lowest bit of the speed, below the four S bits, so two values mean stop
    // and two emergency stop. The same 0x75 gives v = 11 and step 8; the highest, v = 31, gives
    // step 28. Any choice of steps other than 14 is read this way.
    const unsigned v = (c & 0x0FU) << 1 | Bit(c, 4);
    SetSpeed(m, 28, forward, v >= 4 ? v - 3 : 0, v <= 1, v == 2 || v == 3);
}

void FeatureExpansion(Meaning& m, Bytes b) {
    const std::uint8_t c = b[0];
    const std::size_t n = b.size();
    // 0xDD sits inside this range but is a binary state, handled below. For example 0xDA gives 29
    // + 16, so F45-F52, and 0xDF gives 13 + 8, so F21-F28.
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
        // The short form has seven bits of number, the long form adds b[2] as the higher part: C0
        // 85 02 sets state 5 + 256 = 261 on. The highest, 127 + 255 * 128 = 32767, fits the 16
        // bits.
        m.binaryStateNumber =
            static_cast<std::uint16_t>((b[1] & 0x7FU) + (n == 3 ? std::uint32_t{b[2]} * 128 : 0));
        return;
    }
    // Only the kind of time is noted; the bytes after the first are not taken apart here.
    if ((c == 0xC1 || c == 0xC2) && n >= 2) {
        SetKind(m, Kind::FeatureExpansion, c == 0xC1 ? Detail::ModelTime : Detail::SystemTime);
    }
}

}  // namespace

// The instruction bytes after a multi-function address.
void MultiFunction(Meaning& m, Bytes b, const ReadingChoices& choices) {
    if (b.empty()) return;
    const std::uint8_t c = b[0];
    // The top three bits choose the group. Speed takes two of the eight values because its
    // direction is bit 5, the lowest of those three.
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
            // With 14 steps F0 travels in the speed instruction, so this one speaks for F1-F4
            // only. Otherwise bit 4 is F0 and moves below the other four: 0x91 gives binary 00011,
            // F0 and F1 on.
            if (choices.speedSteps == 14) {
                SetFunctions(m, 1, 4, c & 0x0FU);
            } else {
                SetFunctions(m, 0, 5, (c & 0x0FU) << 1 | Bit(c, 4));
            }
            return;
        case 5:
            if (b.size() != 1) return;
            SetKind(m, Kind::Functions);
            // Bit 4 chooses between the two groups: 0xB1 is F5 on with F6-F8 off, 0xA1 is F9 on
            // with F10-F12 off.
            SetFunctions(m, Bit(c, 4) ? 5 : 9, 4, c & 0x0FU);
            return;
        case 6:
            return FeatureExpansion(m, b);
        default:
            return CvAccess(m, b);
    }
}

}  // namespace packets::meaning
