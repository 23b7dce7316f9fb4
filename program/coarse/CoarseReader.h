// Reads DCC packets straight from the edges of a capture whose sample rate is
// too low for the plug-in (down to MinimumRateHz), for the program's own use.
//
// Which edges open a bit is not known beforehand, and at the lowest rates no
// single half-bit shows it, so two readers run side by side, one for each
// level that may open a bit, and the one whose bits fit the widths of ones
// and zeros clearly better than the other's is followed (see
// BitReader::Misfit); until then each keeps the packets it reads (a few) to
// hand on once chosen. After a long level between packets (a cutout, a
// pause) a station may go on with either level first, so the choice is made
// afresh from there; a packet whose preamble began before that level is still
// the earlier choice's. A long level after a whole preamble or inside a
// packet may instead be a stretched zero half (of the start bit, of a byte):
// whether the packet around it checks tells which.
//
// Fed one edge at a time in the order of the capture; fixed memory, nothing
// allocated per edge.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "coarse/BitReader.h"
#include "coarse/HalfBitClasses.h"
#include "coarse/PacketFramer.h"
#include "packets/Packet.h"

namespace coarse {

// Fewer than two samples a one half-bit cannot be read.
inline constexpr std::uint32_t MinimumRateHz = 20000;

class CoarseReader {
public:
    // initialHigh: the level at sample 0. Packets go to listener as they are
    // read, numbered from 0.
    CoarseReader(std::uint32_t sampleRateHz, bool initialHigh, PacketListener& listener);
    CoarseReader(const CoarseReader&) = delete;
    CoarseReader& operator=(const CoarseReader&) = delete;

    // An edge: the level changes at this sample (strictly increasing).
    void Edge(std::uint64_t sample);
    void Edges(const std::uint64_t* samples, std::size_t count);
    // No more edges: hands on what is left, a packet cut off as broken.
    void Finish();

    std::uint64_t PacketsRead() const { return handedOn; }

private:
    static constexpr std::size_t HeldPackets = 16;

    // One level opening the bits: its tracker, its framer, and the packets it
    // holds until the choice is made.
    struct Lane : PacketListener {
        Lane(CoarseReader& reader, const HalfBitClasses& classes, bool opensHigh);
        // The tracker points at the framer: a lane stays where it was made.
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;
        void Take(const packets::Packet& packet) override;

        CoarseReader& reader;
        PacketFramer framer;
        BitReader bits;
        bool opensHigh;
        std::array<packets::Packet, HeldPackets> held{};
        std::size_t heldCount = 0;
        double misfitFrom = 0;  // the misfit where the current choice began
        std::uint64_t goodEnd = 0;  // where the last packet that checks ended
    };

    void Taken(Lane& lane, const packets::Packet& packet);
    void Choose(Lane& lane);
    void ChooseBetter();
    Lane& Better();
    static bool GoodPacket(const packets::Packet& packet);
    static std::size_t GoodPackets(const Lane& lane);
    void ChooseWhenClear();
    void StartChoice(std::uint64_t from);
    Lane* StartBitMayOpen(std::uint64_t from);
    Lane* EndedAGoodPacket(std::uint64_t at);
    void SettleStartBit();
    bool IsStartBitPacket(const Lane& lane, const packets::Packet& packet) const;
    void WasAPause();
    void Reweigh(std::uint64_t from);
    void HandOn(packets::Packet packet);
    Lane& Other(const Lane& lane) { return &lane == &lanes[0] ? lanes[1] : lanes[0]; }
    double Misfit(const Lane& lane) const { return lane.bits.Misfit() - lane.misfitFrom; }

    HalfBitClasses classes;
    PacketListener& listener;
    std::array<Lane, 2> lanes;
    Lane* chosen = nullptr;        // for packets from choiceFrom on; none yet
    Lane* chosenBefore = nullptr;  // for those that began before it
    std::uint64_t choiceFrom = 0;
    // A long level that may be a stretched zero half in this lane's reading
    // (of its packet, or the first half of its start bit), or a pause: the
    // packet around it tells.
    Lane* startBitLane = nullptr;
    std::uint64_t startBitFrom = 0;
    bool level;  // before the next edge
    bool started = false;
    std::uint64_t lastEdge = 0;
    std::uint64_t handedOn = 0;
};

}  // namespace coarse
