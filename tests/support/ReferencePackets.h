// The packet list kept beside each real capture (examples/captures/NAME.packets.jsonl),
// made by a decoder independent of ours: one JSON object a line, the first
// describing the capture, then one for each packet, e.g.
//   {"start": 8144, "data_start": 8345, "end": 13357, "bytes": [16, 64, 80], "checksum_ok": true, "inside": true}
// Samples are at the capture's own rate; "inside" is false for a packet that
// began before the capture did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

struct ReferencePacket {
    U64 start = 0;      // where the packet start bit begins
    U64 dataStart = 0;  // where the first byte begins
    U64 end = 0;
    std::vector<U8> bytes;  // the error-detection byte last
    bool checksumOk = false;
    bool inside = false;
};

// The packets of the list at path; throws std::runtime_error when it cannot
// be read or holds no packet, so a missing list fails the test that needs it.
std::vector<ReferencePacket> ReadReferencePackets(const std::filesystem::path& path);

// The list beside a real capture: EXAMPLE_CAPTURES_DIR/name.packets.jsonl.
std::vector<ReferencePacket> ReferencePacketsOf(const std::string& name);

// The bytes as the program's JSON packet object writes them: "[16,64,80]".
std::string JsonBytes(const std::vector<U8>& bytes);
