#include "coarse/PacketFramer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace coarse {

namespace {

// The long level after an end bit that a cutout makes, with the end bit's
// last half or without, and the short stub before it or without (454-488 us
// from the end bit, 55-61 us more with its last half); widened by the
// resolution (see Cutout). A pause between packets lasts longer or shorter.
constexpr double CutoutFromUs = 400;
constexpr double CutoutToUs = 600;
// The stub of the half after the end bit that the station starts before the
// track goes off (26-32 us): shorter than any one half.
constexpr double StubUnderUs = 52;

std::int16_t ByteIndex(std::uint32_t byteCount) {
    return static_cast<std::int16_t>(
        std::min<std::uint32_t>(byteCount, std::numeric_limits<std::int16_t>::max()));
}

// Over every byte read, those beyond what a packet keeps too.
std::uint8_t XorOf(const packets::Packet& packet) {
    return packet.bytesXor;
}

}  // namespace

void PacketFramer::Bit(const BitEvent& bit) {
    if (heldSet) HandOnHeld(&bit);
    lastSeen = bit.end;
    if (pendingSet || tentative) CountOnes(bit);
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

// The bit that opens with a cutout's level (the probe the other way round),
// or a broken half after it, comes with no ones counted yet: it breaks no
// run, and the cutout stands. Ones that follow any other bit began in the
// capture: they are no lead-in.
void PacketFramer::ResetOnes() {
    if (ones > 0) afterCutout = false;
    leadIn = false;
    ones = 0;
}

void PacketFramer::PreambleBit(const BitEvent& bit) {
    switch (bit.value) {
        case BitValue::One:
            if (ones++ == 0) onesStart = bit.start;
            return;
        case BitValue::ZeroOrGap:
            if (ones >= PreambleNeeded()) break;  // perhaps a stretched start bit
            ResetOnes();
            return;
        case BitValue::OneThenGap:
            ResetOnes();  // a pause ends the preamble; the next one counts afresh
            return;
        case BitValue::Zero:
            break;
    }
    if (ones < PreambleNeeded()) {
        ResetOnes();
        return;
    }
    building = packets::Packet{};
    building.start = onesStart;
    building.startBit = bit.start;
    building.end = bit.end;
    building.preambleBits = ones;
    building.afterCutout = afterCutout;
    if (leadIn && ones < MinPreambleBits) {
        // Cut by the capture's start, the preamble's length is not the
        // station's; after a level it is, and too short.
        packets::Fault cut;
        cut.type = startCut ? packets::FaultType::LeadIn : packets::FaultType::ShortPreamble;
        cut.sample = (onesStart + bit.start) / 2;
        cut.SetLimit(std::to_string(MinPreambleBits) + " bits");
        building.AddFault(cut);
        building.preambleShort = !startCut;
    }
    afterCutout = false;
    leadIn = false;
    ones = 0;
    tentative = bit.value == BitValue::ZeroOrGap;
    runOnes = 0;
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
    // ZeroOrGap: a data bit cannot end the packet, so a stretched zero.
    byte = static_cast<std::uint8_t>((byte << 1) | (bit.value == BitValue::One ? 1 : 0));
    if (++byteBits == 8) {
        building.AddByte(byte);
        building.end = bit.end;
        state = State::Separator;
    }
}

void PacketFramer::SeparatorBit(const BitEvent& bit) {
    if (bit.value == BitValue::ZeroOrGap) {
        const bool checks = building.byteCount >= MinBytes && XorOf(building) == 0;
        if (checks) {
            Complete({BitValue::OneThenGap, bit.start, bit.middle, bit.end});
            return;
        }
        if (building.byteCount >= MinBytes && !pendingSet) {
            const packets::Packet longer = building;
            Close({BitValue::OneThenGap, bit.start, bit.middle, bit.end});
            pending = building;
            pendingSet = true;
            runOnes = 0;
            building = longer;
        }
        NextByte(bit);
        return;
    }
    if (bit.value == BitValue::Zero) {
        NextByte(bit);
        return;
    }
    Complete(bit);
}

void PacketFramer::NextByte(const BitEvent& separator) {
    byte = 0;
    byteBits = 0;
    byteStart = separator.end;
    state = State::ByteBits;
}

void PacketFramer::CountOnes(const BitEvent& bit) {
    if (bit.value != BitValue::One) {
        runOnes = 0;
    } else if (runOnes++ == 0) {
        runStart = bit.start;
    }
}

void PacketFramer::HandOnPending() {
    pendingSet = false;
    if (!tentative || pending.checksum == packets::ChecksumVerdict::Ok) listener.Take(pending);
    tentative = false;
    state = State::Preamble;
    ones = runOnes;
    onesStart = runStart;
}

void PacketFramer::Complete(const BitEvent& endBit) {
    // Too short for an instruction: bits misread unless its bytes check (E8 E8),
    // which is handed on whole to say it is too short, as the plug-in reads it.
    if (building.byteCount < MinBytes && (pendingSet || tentative || XorOf(building) != 0)) {
        Break(endBit.middle);
        return;
    }
    Close(endBit);
    state = State::Preamble;
    ones = 0;
    if (pendingSet) {
        bool preambleRead = true;  // every byte after the shorter packet's is 0xFF
        for (std::size_t i = pending.byteCount; i < building.byteCount && i < building.bytes.size();
             ++i) {
            preambleRead = preambleRead && building.bytes[i] == 0xFF;
        }
        if (building.checksum != packets::ChecksumVerdict::Ok || preambleRead) {
            HandOnPending();
            return;
        }
        pendingSet = false;
    }
    if (tentative) {
        if (building.checksum != packets::ChecksumVerdict::Ok) {
            DropTentative();
            return;
        }
        tentative = false;
    }
    if (endBit.value == BitValue::One) {
        held = building;
        heldSet = true;
        return;
    }
    listener.Take(building);
}

// The bit after the end bit opens with the cutout's level, or with its stub
// and then the cutout's level.
void PacketFramer::HandOnHeld(const BitEvent* next) {
    heldSet = false;
    if (next && next->start == held.end) {
        const double firstUs = static_cast<double>(next->middle - next->start) / samplesPerUs;
        const double wholeUs = static_cast<double>(next->end - next->start) / samplesPerUs;
        if (IsCutout(firstUs)) {
            AddCutout(held, next->start, firstUs);
        } else if (firstUs < StubUnderUs && IsCutout(wholeUs)) {
            AddCutout(held, next->start, wholeUs);
        }
    }
    listener.Take(held);
}

bool PacketFramer::IsCutout(double us) const {
    const double resolutionUs = 2 / samplesPerUs;  // each of its edges a sample off
    return us >= CutoutFromUs - resolutionUs && us <= CutoutToUs + resolutionUs;
}

void PacketFramer::AddCutout(packets::Packet& packet, std::uint64_t at, double longUs) {
    afterCutout = true;  // the next preamble's first bits are in the cutout
    packet.cutoutUs = longUs;
    packet.cutoutStart = at;
}

void PacketFramer::Close(const BitEvent& endBit) {
    const std::uint8_t sum = XorOf(building);
    const std::uint8_t last = building.lastByte;
    building.checksum = sum == 0 ? packets::ChecksumVerdict::Ok : packets::ChecksumVerdict::Bad;
    building.expectedChecksum = static_cast<std::uint8_t>(sum ^ last);
    if (sum != 0) {
        packets::Fault fault;
        fault.type = packets::FaultType::Checksum;
        fault.byte = ByteIndex(building.byteCount - 1);
        fault.sample = (byteStart + building.end) / 2;
        building.AddFault(fault);
    }
    if (endBit.value == BitValue::OneThenGap) {
        // The end bit's second half is as long as its first; the rest of the level is the gap.
        building.end = std::min(endBit.end, endBit.middle + (endBit.middle - endBit.start));
        const double longUs = static_cast<double>(endBit.end - endBit.middle) / samplesPerUs;
        if (IsCutout(longUs)) AddCutout(building, endBit.middle, longUs);
    } else {
        building.end = endBit.end;
    }
}

void PacketFramer::DropTentative() {
    tentative = false;
    state = State::Preamble;
    ones = runOnes;
    onesStart = runStart;
}

void PacketFramer::Break(std::uint64_t sample) {
    if (pendingSet) {
        HandOnPending();
        ones = 0;
        return;
    }
    if (tentative) {
        DropTentative();
        return;
    }
    afterCutout = false;
    building.broken = true;
    building.checksum = packets::ChecksumVerdict::Missing;
    building.end = std::max(building.end, sample);
    packets::Fault fault;
    fault.type = packets::FaultType::Error;
    fault.byte = ByteIndex(building.byteCount);
    fault.sample = sample;
    building.AddFault(fault);
    state = State::Preamble;
    ones = 0;
    listener.Take(building);
}

void PacketFramer::Invalid(const BitEvent& halves) {
    if (heldSet) HandOnHeld(&halves);
    const std::uint64_t sample = halves.end;
    lastSeen = std::max(lastSeen, sample);
    runOnes = 0;
    if (state == State::Preamble) {
        ResetOnes();
        return;
    }
    Break(sample);
}

void PacketFramer::Restart() {
    state = State::Preamble;
    ones = 0;
    afterCutout = false;
    leadIn = false;
    pendingSet = false;
    tentative = false;
}

void PacketFramer::Finish() {
    if (heldSet) HandOnHeld(nullptr);
    if (pendingSet) {
        HandOnPending();
        return;
    }
    if (state == State::Preamble || tentative) {
        tentative = false;
        return;
    }
    // Cut off by the end of the capture: broken, but no fault of the signal.
    building.broken = true;
    building.checksum = packets::ChecksumVerdict::Missing;
    building.end = std::max(building.end, lastSeen);
    state = State::Preamble;
    listener.Take(building);
}

}  // namespace coarse
