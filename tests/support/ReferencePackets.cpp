/*
 * Reads packet lists by plain text search instead of a JSON parser, so each object must stand
 * whole on one line. ReferencePacketsOf builds the path, and ReadReferencePackets walks the lines
 * and takes their numbers through NumbersOf and NumberOf. A position that is missing throws, while
 * a missing flag reads as false.
 */
#include "support/ReferencePackets.h"

#include <fstream>
#include <stdexcept>

namespace {

// Numbers of "key": 123 or "key": [1, 2, 3] in one line of the list.
std::vector<U64> NumbersOf(const std::string& line, const std::string& key) {
    std::vector<U64> numbers;
    // The opening quote keeps start from matching inside data_start; the 3 added below covers both
    // quotes and the colon.
    std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return numbers;
    at += key.size() + 3;
    // It is a list only when the bracket comes first after any blanks, so a single number never
    // runs on into a later key's list.
    const bool list = line.find('[', at) == line.find_first_not_of(' ', at);
    const std::size_t end = list ? line.find(']', at) : line.find_first_of(",}", at);
    std::size_t position = at;
    while (position < end) {
        position = line.find_first_of("0123456789", position);
        if (position == std::string::npos || position >= end) break;
        std::size_t used = 0;
        // used is the count of characters stoull took: 16 in [16, 64] moves position on by 2, to
        // the comma.
        numbers.push_back(std::stoull(line.substr(position), &used));
        position += used;
    }
    return numbers;
}

U64 NumberOf(const std::string& line, const std::string& key) {
    const std::vector<U64> numbers = NumbersOf(line, key);
    if (numbers.size() != 1) throw std::runtime_error("no \"" + key + "\" in " + line);
    return numbers[0];
}

}  // namespace

std::vector<ReferencePacket> ReadReferencePackets(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read the packet list " + path.string() +
                                 "; the real captures and their lists are in examples/captures/");
    }
    std::vector<ReferencePacket> packets;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"bytes\"") == std::string::npos) continue;  // the capture's own line
        ReferencePacket packet;
        packet.start = NumberOf(line, "start");
        packet.dataStart = NumberOf(line, "data_start");
        packet.end = NumberOf(line, "end");
        for (U64 byte : NumbersOf(line, "bytes")) packet.bytes.push_back(static_cast<U8>(byte));
        // The spelling must match exactly, with one space after the colon.
        packet.checksumOk = line.find("\"checksum_ok\": true") != std::string::npos;
        packet.inside = line.find("\"inside\": true") != std::string::npos;
        packets.push_back(packet);
    }
    if (packets.empty()) throw std::runtime_error("no packet in the list " + path.string());
    return packets;
}

std::vector<ReferencePacket> ReferencePacketsOf(const std::string& name) {
    return ReadReferencePackets(std::filesystem::path(EXAMPLE_CAPTURES_DIR) /
                                (name + ".packets.jsonl"));
}

std::string JsonBytes(const std::vector<U8>& bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += (i ? "," : "") + std::to_string(bytes[i]);
    }
    return text + "]";
}
