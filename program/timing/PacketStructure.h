// The packet structure of the signal as the plug-in's decoder reads it with
// its standard profile, half-bit by half-bit: preamble, packet start bit,
// bytes with their separator bits, packet end bit. It follows the decoder's
// states exactly (a fault goes back to seeking a preamble, consuming the
// half-bit that caused it) and says, for every half-bit, what that half-bit
// was to the decoder, so the timing report measures what the decoder read.
// Inline: this runs for every edge.
#pragma once

#include <cstdint>

#include "timing/DecoderWindows.h"

namespace timing {

class PacketStructure {
public:
    // What one half-bit was.
    enum class Step : std::uint8_t {
        Idle,         // no packet: seeking a preamble
        RunStart,     // the first one half-bit of a run that may be a preamble
        RunHalf,      // a further one half-bit of that run
        RunDropped,   // a zero half-bit after too few ones: no preamble, consumed
        RunBroken,    // a half-bit of no class ended the run
        PreambleEnd,  // a zero half-bit after enough ones: the first half of the start bit
        FirstHalf,    // the first half of a bit
        Bit,          // the second half of a start, data or separator bit
        PacketEnd,    // the second half of the packet end bit
        Broken,       // the packet breaks off at this half-bit
    };

    explicit PacketStructure(const DecoderWindows& decoderWindows) : windows(decoderWindows) {}

    Step Take(std::uint64_t width) {
        halfClass = windows.Classify(width, relaxed);
        if (halfClass == HalfClass::Invalid) [[unlikely]] {
            return OnInvalid();
        }
        switch (state) {
            case State::Seek:
                if (halfClass != HalfClass::One) return Step::Idle;
                runHalves = 1;
                state = State::Count;
                return Step::RunStart;
            case State::Count:
                if (halfClass == HalfClass::One) {
                    ++runHalves;
                    return Step::RunHalf;
                }
                return EndRun(width);
            default:
                return Pair(width);
        }
    }

    HalfClass Class() const { return halfClass; }
    // The half-bit was read only through a relaxed window (outside the profile).
    bool OutOfProfile() const { return relaxed; }
    // Of the run so far, or of the preamble at PreambleEnd.
    std::uint32_t RunHalves() const { return runHalves; }
    std::uint32_t PreambleBits() const { return runHalves / 2; }
    // At Bit, PacketEnd or a Broken bit: its first half's width.
    std::uint64_t FirstHalfWidth() const { return firstHalf; }
    bool BitIsOne() const { return halfClass == HalfClass::One; }
    // At Broken: the bit completed but its timing check rejected it.
    bool BrokeOnBit() const { return brokeOnBit; }
    // Outside the profile but accepted (Bit, PacketEnd).
    bool BitFlagged() const { return bitFlagged; }
    // The packet's bytes so far (the checksum byte included at PacketEnd).
    std::uint32_t Bytes() const { return bytes; }
    std::uint8_t FirstByte() const { return firstByte; }
    std::uint8_t SecondByte() const { return secondByte; }
    // True while the decoder is inside a packet (start bit on).
    bool InPacket() const { return state >= State::StartBit; }

private:
    enum class State : std::uint8_t { Seek, Count, StartBit, DataBits, ByteEnd };

    Step OnInvalid() {
        const bool inPacket = state >= State::StartBit;
        const bool inRun = state == State::Count;
        state = State::Seek;
        brokeOnBit = false;
        if (inPacket) return Step::Broken;
        return inRun ? Step::RunBroken : Step::Idle;
    }

    Step EndRun(std::uint64_t width) {
        if (runHalves / 2 < windows.shortestPreambleBits) {
            state = State::Seek;
            return Step::RunDropped;
        }
        pendingHalf = HalfClass::Zero;
        firstHalf = width;
        bytes = 0;
        state = State::StartBit;
        return Step::PreambleEnd;
    }

    Step Pair(std::uint64_t width) {
        if (pendingHalf == HalfClass::Invalid) {
            pendingHalf = halfClass;
            firstHalf = width;
            return Step::FirstHalf;
        }
        brokeOnBit = false;
        if (halfClass != pendingHalf) [[unlikely]] {
            pendingHalf = HalfClass::Invalid;
            state = State::Seek;
            return Step::Broken;
        }
        pendingHalf = HalfClass::Invalid;
        if (!CheckBit(width)) [[unlikely]] {
            brokeOnBit = true;
            state = State::Seek;
            return Step::Broken;
        }
        return OnBit(halfClass == HalfClass::One);
    }

    // False when the bit's timing ends the packet; notes a bit read with a flag.
    bool CheckBit(std::uint64_t second) {
        bitFlagged = false;
        if (halfClass == HalfClass::Zero) {
            const std::uint64_t total = firstHalf + second;
            if (total <= windows.zeroBitMax) return true;
            bitFlagged = true;
            return total <= windows.zeroBitLimit;
        }
        const std::uint64_t skew = firstHalf > second ? firstHalf - second : second - firstHalf;
        if (skew <= windows.oneSkewMax) return true;
        bitFlagged = true;
        return skew <= windows.oneSkewLimit;
    }

    Step OnBit(bool one) {
        switch (state) {
            case State::DataBits:
                byteValue = static_cast<std::uint8_t>((byteValue << 1) | (one ? 1 : 0));
                if (++bitsInByte == 8) {
                    if (bytes == 0) firstByte = byteValue;
                    if (bytes == 1) secondByte = byteValue;
                    ++bytes;
                    state = State::ByteEnd;
                }
                return Step::Bit;
            case State::StartBit:
                // Pairing makes this bit a zero, as the preamble's end was.
                StartByte();
                return Step::Bit;
            default:  // ByteEnd
                if (!one) {
                    StartByte();
                    return Step::Bit;
                }
                state = State::Seek;
                return Step::PacketEnd;
        }
    }

    void StartByte() {
        byteValue = 0;
        bitsInByte = 0;
        state = State::DataBits;
    }

    DecoderWindows windows;
    State state = State::Seek;
    HalfClass halfClass = HalfClass::Invalid;
    bool relaxed = false;  // of the last half-bit taken
    HalfClass pendingHalf = HalfClass::Invalid;
    std::uint64_t firstHalf = 0;
    std::uint32_t runHalves = 0;
    std::uint32_t bitsInByte = 0;
    std::uint32_t bytes = 0;
    std::uint8_t byteValue = 0;
    std::uint8_t firstByte = 0;
    std::uint8_t secondByte = 0;
    bool brokeOnBit = false;
    bool bitFlagged = false;
};

}  // namespace timing
