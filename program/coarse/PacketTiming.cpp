/*
 * Sums packets into counts and running statistics. Cutout levels are taken even from packets the
 * capture's start cut; their other figures are left out while no packet has been counted. Packets
 * must come in order, since a gap runs from the end of the packet before.
 */
#include "coarse/PacketTiming.h"

#include <algorithm>
#include <cmath>

namespace coarse {

namespace {

bool InLeadIn(const packets::Packet& packet) {
    for (const packets::Fault& fault : packet.Faults()) {
        if (fault.type == packets::FaultType::LeadIn) return true;
    }
    return false;
}

}  // namespace

void PacketTiming::Add(const packets::Packet& packet) {
    AddCutouts(packet);
    if (!AnyPacket() && InLeadIn(packet)) {
        ++leadInPackets;
        return;
    }
    if (!AnyPacket()) leadIn = packet.start;
    if (afterWhole && packet.startBit > lastEnd) gaps.Add(packet.startBit - lastEnd, lastEnd);
    preambleBits.Add(packet.preambleBits, packet.start);
    const std::size_t length = std::min<std::size_t>(packet.preambleBits, PreambleLengths - 1);
    ++preambleCounts[length];
    if (packet.afterCutout) ++cutoutPreambleCounts[length];
    if (packet.broken) {
        ++broken;
    } else {
        ++whole;
        if (packet.checksum == packets::ChecksumVerdict::Bad) ++badChecksums;
    }
    afterWhole = !packet.broken;
    lastEnd = packet.end;
}

void PacketTiming::AddCutouts(const packets::Packet& packet) {
    if (packet.cutoutUs > 0) {
        cutoutLevels.Add(static_cast<std::uint64_t>(std::lround(packet.cutoutUs)),
                         packet.cutoutStart);
    }
}

std::uint64_t PacketTiming::PreamblesUnder(std::uint32_t bits, std::uint32_t cutoutBits) const {
    std::uint64_t count = 0;
    // With bits 10 and cutoutBits 4, a preamble of 6 counts when no cutout came before it (6 <
    // 10), but not after one (6 + 4 is not below 10). A length after a cutout is thus subtracted
    // first and added back only if still short.
    for (std::size_t length = 0; length < std::min<std::size_t>(bits, PreambleLengths); ++length) {
        count += preambleCounts[length] - cutoutPreambleCounts[length];
        if (length + cutoutBits < bits) count += cutoutPreambleCounts[length];
    }
    return count;
}

}  // namespace coarse
