#include "coarse/PacketTiming.h"

#include <algorithm>
#include <cmath>

namespace coarse {

void PacketTiming::Add(const packets::Packet& packet) {
    if (!AnyPacket()) leadIn = packet.start;
    if (afterWhole && packet.startBit > lastEnd) gaps.Add(packet.startBit - lastEnd, lastEnd);
    preambleBits.Add(packet.preambleBits, packet.start);
    ++preambleCounts[std::min<std::size_t>(packet.preambleBits, PreambleLengths - 1)];
    if (packet.broken) {
        ++broken;
    } else {
        ++whole;
        if (packet.checksum == packets::ChecksumVerdict::Bad) ++badChecksums;
    }
    for (const packets::Fault& fault : packet.Faults()) {
        if (fault.type == packets::FaultType::Cutout && fault.usCount > 0) {
            cutoutLevels.Add(static_cast<std::uint64_t>(std::lround(fault.us[0])), fault.sample);
        }
    }
    afterWhole = !packet.broken;
    lastEnd = packet.end;
}

std::uint64_t PacketTiming::PreamblesUnder(std::uint32_t bits) const {
    std::uint64_t count = 0;
    for (std::size_t length = 0; length < std::min<std::size_t>(bits, PreambleLengths); ++length) {
        count += preambleCounts[length];
    }
    return count;
}

}  // namespace coarse
