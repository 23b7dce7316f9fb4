// Whole packets for tests that need no signal: the bytes as hex, the
// checksum byte added.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "packets/Packet.h"

inline std::vector<std::uint8_t> HexBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string word;
    while (in >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// A well-formed packet of these data bytes, spanning samples start..start + 5000.
inline packets::Packet WholePacket(const std::string& hex, std::uint64_t start = 0) {
    packets::Packet packet;
    packet.start = start;
    packet.end = start + 5000;
    packet.preambleBits = 14;
    std::uint8_t checksum = 0;
    for (std::uint8_t byte : HexBytes(hex)) {
        packet.AddByte(byte);
        checksum ^= byte;
    }
    packet.AddByte(checksum);
    packet.checksum = packets::ChecksumVerdict::Ok;
    packet.expectedChecksum = checksum;
    return packet;
}
