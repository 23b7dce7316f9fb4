// Reads a run's packets one after another: each packet's meaning, with the
// service-mode state the packets before it set, and whether it changes the
// layout. Keeps the layout state and the counts for the summary.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "packets/Layout.h"
#include "packets/Meaning.h"
#include "packets/Packet.h"
#include "packets/ServiceModeTracker.h"

namespace packets {

struct ReaderChoices {
    unsigned speedSteps = 28;  // 14 or 28
    ServiceModeChoice serviceMode = ServiceModeChoice::Track;
    std::int32_t accessoryOffset = 0;
};

struct Reading {
    bool meaningful = false;  // the packet is well formed; meaning is set
    Meaning meaning;
    bool changes = false;  // it changes the layout state or accesses a CV
};

// Packets by kind and by whom they are for.
struct PacketTally {
    std::array<std::uint64_t, KindCount> byKind{};
    std::uint64_t faulty = 0;  // broken or with a bad checksum: no meaning
    std::map<std::string, std::uint64_t, std::less<>> byAddress;  // "loco 3", "accessory 140"
    // How each packet ended: at its end bit (read in full), broken off by the
    // signal, or cut off by the end of the capture. Every command counts
    // packets by these, from the same packets.
    std::uint64_t whole = 0;
    std::uint64_t broken = 0;
    std::uint64_t cutOff = 0;

    void Count(const Reading& reading);
    void CountEnding(const Packet& packet);
};

class PacketReader {
public:
    PacketReader(const ReaderChoices& choices, std::uint32_t sampleRateHz);

    Reading Read(const Packet& packet);
    const Layout& LayoutState() const { return layout; }
    const PacketTally& Tally() const { return tally; }

private:
    ReaderChoices choices;
    ServiceModeTracker serviceMode;
    Layout layout;
    PacketTally tally;
};

}  // namespace packets
