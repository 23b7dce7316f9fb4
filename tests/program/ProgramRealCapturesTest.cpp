// The railsnoop program over real command-station captures, against each
// capture's reference packet list.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/ReferencePackets.h"

namespace fs = std::filesystem;

struct Packet {
    std::vector<unsigned> bytes;  // the error-detection byte last
    bool checksumOk = false;
    bool operator==(const Packet&) const = default;
};

void PrintTo(const Packet& packet, std::ostream* os) {
    *os << "[";
    for (unsigned byte : packet.bytes) *os << byte << " ";
    *os << (packet.checksumOk ? "ok]" : "bad]");
}

// Complete packets of a --json run that lie wholly inside the capture: a
// preamble opens one, a checksum ends it. A preamble whose first half-bit is
// the capture's first width began before the capture, so its packet does not
// count. firstStart is where the first counted packet begins.
std::vector<Packet> JsonPackets(const std::string& out, U64* firstStart = nullptr) {
    std::vector<Packet> packets;
    std::optional<Packet> open;
    U64 openStart = 0;
    for (const FrameView& frame : JsonFrames(out)) {
        if (frame.kind == 0) {
            open = Packet{};
            openStart = frame.start;
        } else if (open && frame.kind == 1) {
            open->bytes.push_back(static_cast<unsigned>(frame.value));
        } else if (open && frame.kind == 2) {
            open->bytes.push_back(static_cast<unsigned>(frame.value & 0xFF));
            open->checksumOk = frame.flags == 0;
            if (openStart > 1) {
                if (packets.empty() && firstStart) *firstStart = openStart;
                packets.push_back(*open);
            }
            open.reset();
        }
    }
    return packets;
}

// The reference list: every packet that lies wholly inside the capture.
std::vector<Packet> ReferencePackets(const fs::path& path) {
    std::vector<Packet> packets;
    for (const ReferencePacket& reference : ReadReferencePackets(path)) {
        if (!reference.inside) continue;
        packets.push_back({std::vector<unsigned>(reference.bytes.begin(), reference.bytes.end()),
                           reference.checksumOk});
    }
    return packets;
}

TEST(ProgramRealCaptures, PacketsEqualTheReferenceWithNoErrorMarkers) {
    const fs::path folder = EXAMPLE_CAPTURES_DIR;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".sr") continue;
        fs::path reference = entry.path();
        reference.replace_extension(".packets.jsonl");
        if (!fs::exists(reference)) continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Outcome run = RunProgram({"decode", entry.path(), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Packet> expected = ReferencePackets(reference);
        ASSERT_FALSE(expected.empty());
        U64 firstStart = 0;
        EXPECT_EQ(JsonPackets(run.out, &firstStart), expected);
        // A capture that starts inside a preamble rightly shows a short one
        // there; from the first whole packet on there is no error.
        for (const MarkerView& marker : JsonMarkers(run.out)) {
            if (marker.sample < firstStart) continue;
            EXPECT_NE(marker.type, 9u) << "error marker at sample " << marker.sample;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2) << "the two real captures with their lists in " << folder;
}
