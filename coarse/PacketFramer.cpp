/*
 * Builds packets from a stream of classified bits: enough ones, a zero, then bytes of eight bits,
 * each followed by a zero if another byte comes or a one if the packet ends. Bit feeds the state
 * machine; Invalid and Finish cut it short. Once a packet has started, it reaches the listener by
 * one of three ways, complete, broken or cut off, and the framer then waits for a new preamble.
 */
#include "coarse/PacketFramer.h"

#include <algorithm>
#include <limits>

namespace coarse {

namespace {

// The long level after an end bit that a cutout makes: the end bit's last
// half and the cutout together, with room for the resolution.
constexpr double CutoutFromUs = 300;
constexpr double CutoutToUs = 1000;

// Clamps instead of wrapping to a negative index: 40000 becomes 32767.
std::int16_t ByteIndex(std::uint32_t byteCount) {
    return static_cast<std::int16_t>(
        std::min<std::uint32_t>(byteCount, std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

void PacketFramer::Bit(const BitEvent& bit) {
    lastSeen = bit.end;
    switch (state) {
        case State::Preamble:
            PreambleBit(bit);
            break;
        case State::ByteBits:
            ByteBit(bit);
            break;
        case State::Separator:
            SeparatorBit(bit);
            break;
    }
}

void PacketFramer::PreambleBit(const BitEvent& bit) {
    switch (bit.value) {
        case BitValue::One:
            if (ones++ == 0) onesStart = bit.start;
            return;
        case BitValue::OneThenGap:
            ones = 0;  // a pause ends the preamble; the next one counts afresh
            return;
        case BitValue::Zero:
            break;
    }
    // Too few ones before this zero: it is no start bit, and the count begins again.
    if (ones < MinPreambleBits) {
        ones = 0;
        return;
    }
    building = packets::Packet{};
    building.start = onesStart;
    building.startBit = bit.start;
    building.end = bit.end;
    building.preambleBits = ones;
    ones = 0;
    byte = 0;
    byteBits = 0;
    byteStart = bit.end;
    state = State::ByteBits;
}

void PacketFramer::ByteBit(const BitEvent& bit) {
    if (bit.value == BitValue::OneThenGap) {
        Break(bit.middle);
        return;
    }
    // Most significant bit first: 1, 0, 1, 0, 0, 1, 0, 1 gives 0xA5.
    byte = static_cast<std::uint8_t>((byte << 1) | (bit.value == BitValue::One ? 1 : 0));
    if (++byteBits == 8) {
        building.AddByte(byte);
        building.end = bit.end;
        state = State::Separator;
    }
}

void PacketFramer::SeparatorBit(const BitEvent& bit) {
    if (bit.value == BitValue::Zero) {
        byte = 0;
        byteBits = 0;
        byteStart = bit.end;
        state = State::ByteBits;
        return;
    }
    Complete(bit);
}

void PacketFramer::Complete(const BitEvent& endBit) {
    if (building.byteCount < MinBytes) {
        Break(endBit.middle);  // no DCC packet is this short: bits misread, not a packet
        return;
    }
    std::uint8_t sum = 0;
    for (std::uint8_t value : building.Bytes()) sum ^= value;
    const std::uint8_t last = building.Bytes().back();
    building.checksum = sum == 0 ? packets::ChecksumVerdict::Ok : packets::ChecksumVerdict::Bad;
    // XOR with the last byte takes it out of the sum again, leaving what it should have been.
    // Bytes 03 68 6A give sum 01, so 6B was expected.
    building.expectedChecksum = static_cast<std::uint8_t>(sum ^ last);
    if (sum != 0) {
        packets::Fault fault;
        fault.type = packets::FaultType::Checksum;
        fault.byte = ByteIndex(building.byteCount - 1);
        // The middle of the last byte: building.end is still that byte's end here and moves on to
        // the end bit only below.
        fault.sample = (byteStart + building.end) / 2;
        building.AddFault(fault);
    }
    if (endBit.value == BitValue::OneThenGap) {
        // The end bit's second half is as long as its first; the rest of the level is the gap.
        building.end = std::min(endBit.end, endBit.middle + (endBit.middle - endBit.start));
        // Measured from the middle edge, so it includes the end bit's second half. At 2 samples
        // per microsecond, 900 samples are 450 us and count as a cutout; 2400 samples are 1200 us
        // and add no fault.
        const double longUs = static_cast<double>(endBit.end - endBit.middle) / samplesPerUs;
        if (longUs >= CutoutFromUs && longUs <= CutoutToUs) {
            packets::Fault cutout;
            cutout.type = packets::FaultType::Cutout;
            cutout.byte = ByteIndex(building.byteCount - 1);
            cutout.sample = endBit.middle;
            cutout.AddMicroseconds(longUs);
            building.AddFault(cutout);
        }
    } else {
        building.end = endBit.end;
    }
    state = State::Preamble;
    // The end bit is a one too, but does not count towards the next preamble.
    ones = 0;
    listener.Take(building);
}

void PacketFramer::Break(std::uint64_t sample) {
    building.broken = true;
    building.checksum = packets::ChecksumVerdict::Missing;
    building.end = std::max(building.end, sample);
    packets::Fault fault;
    fault.type = packets::FaultType::Error;
    // The count of whole bytes is also the index of the next one: after two whole bytes, the fault
    // is put on byte 2.
    fault.byte = ByteIndex(building.byteCount);
    fault.sample = sample;
    building.AddFault(fault);
    state = State::Preamble;
    ones = 0;
    listener.Take(building);
}

void PacketFramer::Invalid(std::uint64_t sample) {
    lastSeen = std::max(lastSeen, sample);
    // Outside a packet there is nothing to report, only the run of ones to drop.
    if (state == State::Preamble) {
        ones = 0;
        return;
    }
    Break(sample);
}

void PacketFramer::Finish() {
    if (state == State::Preamble) {
        return;
    }
    // Cut off by the end of the capture: broken, but no fault of the signal.
    building.broken = true;
    building.checksum = packets::ChecksumVerdict::Missing;
    // lastSeen takes in the bits of an unfinished byte, which building.end does not cover yet.
    building.end = std::max(building.end, lastSeen);
    state = State::Preamble;
    listener.Take(building);
}

}  // namespace coarse
