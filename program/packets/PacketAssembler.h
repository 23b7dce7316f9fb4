// Builds packets from the plug-in's frames and markers, fed one at a time in
// the order the run added them, while the run goes on. It holds the packet
// being built and a few markers that may open the next one, nothing more:
// memory stays the same however long the run.
//
// The plug-in adds, for each packet: the markers of its preamble's half-bits
// (and a short preamble's error marker), the preamble frame, then for each
// byte the markers of its bits and its frame, then the checksum frame (after a
// bad checksum's error marker) and the packet end marker. A packet that breaks
// off has a marker where it broke and no checksum frame; the next preamble
// frame, or the end of the run, closes it as broken.
#pragma once

#include <array>
#include <cstdint>

#include "packets/Packet.h"

namespace packets {

// A frame as the plug-in encodes it: the frame kind's number, the sample
// range, the value and whether the error flag is set.
struct FrameItem {
    std::uint64_t kind = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t value = 0;
    bool flagged = false;
};

// A marker: the plug-in's marker type number and its sample.
struct MarkerItem {
    std::uint32_t type = 0;
    std::uint64_t sample = 0;
};

class PacketAssembler {
public:
    // Each returns the packet the item completes, or nullptr. The packet stays
    // valid until the next call. A preamble frame can complete the packet
    // before it (a broken one) and opens the next.
    const Packet* AddFrame(const FrameItem& frame);
    const Packet* AddMarker(const MarkerItem& marker);
    // The run is over: a packet still open is broken.
    const Packet* Finish();

    bool Open() const { return open; }
    // The packet being built, nullptr when none is open. Once its checksum
    // frame is in, only the end bit's marker (its span's end) is missing.
    const Packet* Building() const { return open ? &building : nullptr; }
    bool HasChecksum() const { return open && haveChecksum; }
    std::uint64_t PacketsDone() const { return nextNumber; }

private:
    void OpenPacket(const FrameItem& preamble);
    void AddByteFrame(const FrameItem& frame);
    void AddChecksumFrame(const FrameItem& frame);
    void AddFaultMarker(const MarkerItem& marker);
    void AdoptPending(std::uint64_t from);
    void HoldPending(const Fault& fault);
    // Turns the error marker the plug-in placed in the middle of a frame into
    // the fault the frame's flag names.
    void Retype(const FrameItem& frame, FaultType type);
    const Packet* Close();

    Packet building;
    Packet done;
    bool open = false;
    bool haveChecksum = false;
    std::uint64_t lastSample = 0;
    std::uint64_t nextNumber = 0;

    // Markers seen while no packet is open, newest last; the oldest go first
    // when there are too many.
    std::array<Fault, Packet::MaxFaults> pending{};
    std::size_t pendingFirst = 0;
    std::size_t pendingCount = 0;
    std::uint32_t pendingDropped = 0;
    std::uint64_t pendingDroppedNewest = 0;
};

}  // namespace packets
