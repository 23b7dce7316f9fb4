#include "coarse/CoarseReader.h"

#include <algorithm>
#include <cmath>

namespace coarse {

namespace {

// A reading with the wrong level first pairs the halves of neighbouring bits:
// at every change between one and zero it reads a bit of one half of each,
// with a width halfway between a one's and a zero's. The reading whose bits
// fit the two widths better by this much (about a dozen such bits) is the one.
constexpr double MisfitToChoose = 3;

}  // namespace

CoarseReader::Lane::Lane(CoarseReader& reader, const HalfBitClasses& classes, bool opensHigh)
    : reader(reader),
      framer(*this, classes.samplesPerUs),
      bits(classes, framer),
      opensHigh(opensHigh) {}

void CoarseReader::Lane::Take(const packets::Packet& packet) {
    if (GoodPacket(packet)) goodEnd = packet.end;
    reader.Taken(*this, packet);
}

CoarseReader::CoarseReader(std::uint32_t sampleRateHz, bool initialHigh, PacketListener& listener)
    : classes(sampleRateHz),
      listener(listener),
      lanes{Lane(*this, classes, true), Lane(*this, classes, false)},
      level(initialHigh) {}

void CoarseReader::Edge(std::uint64_t sample) {
    // The half-bit that ends here had the level before the edge.
    const bool halfHigh = level;
    level = !level;
    for (Lane& lane : lanes) lane.bits.Half(sample, halfHigh == lane.opensHigh);
    const bool longLevel = started && static_cast<double>(sample - lastEdge) >= classes.gapFrom;
    // A first level longer than a one half (with the slack of its one edge)
    // was no part of a preamble: the ones after it began in the capture.
    if (!started && static_cast<double>(sample) > classes.oneHalfMax + classes.slack) {
        for (Lane& lane : lanes) lane.framer.StartsBeforeTheOnes();
    }
    const std::uint64_t from = lastEdge;
    started = true;
    lastEdge = sample;
    if (startBitLane) SettleStartBit();
    if (longLevel && !startBitLane) {
        startBitLane = StartBitMayOpen(from);
        if (startBitLane) {
            startBitFrom = from;
        } else {
            StartChoice(from);
        }
    } else if (!chosen) {
        ChooseWhenClear();
    }
}

// After a whole preamble a long level that opens a bit may be the first half
// of a stretched packet start bit (a zero half may last 9900 us) as well as a
// pause. At the lowest rates the bit it opens reads as a zero in either case,
// so only the packet tells: one that checks was sent so.
CoarseReader::Lane* CoarseReader::StartBitMayOpen(std::uint64_t from) {
    if (!chosen && EndedAGoodPacket(from)) return nullptr;  // a level that ends a packet
    const auto may = [](const Lane& lane) {
        return lane.framer.PreambleRead() && lane.bits.InBit();
    };
    if (chosen) return may(*chosen) ? chosen : nullptr;
    // Before a choice, a long level inside one reading's packet may be one
    // of its stretched zeros; inside both, it is kept as such (see StartChoice).
    const auto open = [&may](const Lane& lane) { return lane.framer.InPacket() || may(lane); };
    if (open(lanes[0]) && open(lanes[1])) return nullptr;
    for (Lane& lane : lanes) {
        if (open(lane)) return &lane;
    }
    return nullptr;
}

// While the packet around the long level is being read, the long levels
// inside it are its stretched zeros; a packet that checks, read whole and
// waiting for the bit after it, settles it as such; none, or one that does
// not check, makes the long level a pause.
void CoarseReader::SettleStartBit() {
    const Lane& lane = *startBitLane;
    if (lane.framer.InBytes() || (lane.framer.PreambleRead() && lane.bits.InBit())) return;
    const packets::Packet* waiting = lane.framer.Waiting();
    if (waiting && IsStartBitPacket(lane, *waiting)) {
        if (GoodPacket(*waiting)) {
            startBitLane = nullptr;
        } else {
            WasAPause();
        }
        return;
    }
    WasAPause();
}

CoarseReader::Lane* CoarseReader::EndedAGoodPacket(std::uint64_t at) {
    for (Lane& lane : lanes) {
        const packets::Packet* waiting = lane.framer.Waiting();
        const std::uint64_t end =
            waiting && GoodPacket(*waiting) ? std::max(waiting->end, lane.goodEnd) : lane.goodEnd;
        if (end != 0 && static_cast<double>(end) + classes.bitSplit >= static_cast<double>(at)) {
            return &lane;
        }
    }
    return nullptr;
}

bool CoarseReader::IsStartBitPacket(const Lane& lane, const packets::Packet& packet) const {
    return &lane == startBitLane && packet.start < startBitFrom && packet.end > startBitFrom;
}

// The bits after the long level are weighed afresh from its start; the
// reading that took it for a start bit keeps no packet from it.
void CoarseReader::WasAPause() {
    startBitLane = nullptr;
    Reweigh(startBitFrom);
}

void CoarseReader::Edges(const std::uint64_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Edge(samples[i]);
}

void CoarseReader::Finish() {
    for (Lane& lane : lanes) lane.framer.Finish();
    startBitLane = nullptr;
    if (!chosen) ChooseBetter();
}

void CoarseReader::Taken(Lane& lane, const packets::Packet& packet) {
    if (startBitLane && IsStartBitPacket(lane, packet)) {
        if (!GoodPacket(packet)) {
            WasAPause();
            return;
        }
        startBitLane = nullptr;
    }
    if (packet.start < choiceFrom) {
        if (&lane == chosenBefore) HandOn(packet);
        return;
    }
    if (chosen) {
        if (&lane == chosen) HandOn(packet);
        return;
    }
    if (lane.heldCount < lane.held.size()) {
        lane.held[lane.heldCount++] = packet;
    }
    if (lane.heldCount == lane.held.size()) {
        ChooseBetter();  // no room left to wait for more evidence
    }
}

void CoarseReader::ChooseWhenClear() {
    const double difference = Misfit(lanes[0]) - Misfit(lanes[1]);
    // Fewer packets that check outweigh a better fit: a reading that skips
    // the bits it cannot pair collects less misfit.
    if (difference >= MisfitToChoose && GoodPackets(lanes[1]) >= GoodPackets(lanes[0])) {
        Choose(lanes[1]);
    } else if (-difference >= MisfitToChoose && GoodPackets(lanes[0]) >= GoodPackets(lanes[1])) {
        Choose(lanes[0]);
    }
}

// On what there is: the reading with more packets that check, else the one
// whose bits fit better. The choice before a long level is no better a
// guess than the other: the level may take the place of an odd number of
// halves (a cutout with its stub) as well as an even one, and an idle
// packet read half a bit out of step (7F 00 7F) checks too.
void CoarseReader::ChooseBetter() {
    Choose(Better());
}

CoarseReader::Lane& CoarseReader::Better() {
    const double misfit0 = Misfit(lanes[0]), misfit1 = Misfit(lanes[1]);
    const std::size_t good0 = GoodPackets(lanes[0]), good1 = GoodPackets(lanes[1]);
    if (good0 != good1) {
        return good1 > good0 ? lanes[1] : lanes[0];
    }
    return misfit1 < misfit0 ? lanes[1] : lanes[0];
}

bool CoarseReader::GoodPacket(const packets::Packet& packet) {
    return !packet.broken && packet.checksum == packets::ChecksumVerdict::Ok;
}

std::size_t CoarseReader::GoodPackets(const Lane& lane) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < lane.heldCount; ++i) count += GoodPacket(lane.held[i]) ? 1 : 0;
    const packets::Packet* waiting = lane.framer.Waiting();
    return count + (waiting && GoodPacket(*waiting) ? 1 : 0);
}

void CoarseReader::Choose(Lane& lane) {
    chosen = &lane;
    for (std::size_t i = 0; i < lane.heldCount; ++i) HandOn(lane.held[i]);
    lane.heldCount = 0;
    Other(lane).heldCount = 0;
}

// A long level began at from: the choice before it stands for the packets
// that began before it, and the bits after it are weighed afresh, unless the
// level lies inside a packet (a stretched zero keeps the bits as they were).
void CoarseReader::StartChoice(std::uint64_t from) {
    Lane& judged = chosen ? *chosen : Better();
    if (judged.framer.InPacket()) return;
    if (!chosen) Choose(judged);
    // The other reading's packet, if it is in one, is no packet: the level
    // ended what was sent.
    Other(judged).framer.Restart();
    Reweigh(from);
}

void CoarseReader::Reweigh(std::uint64_t from) {
    if (!chosen) Choose(Better());
    chosenBefore = chosen;
    chosen = nullptr;
    choiceFrom = from;
    for (Lane& lane : lanes) lane.misfitFrom = lane.bits.Misfit();
}

void CoarseReader::HandOn(packets::Packet packet) {
    packet.number = handedOn++;
    listener.Take(packet);
}

}  // namespace coarse
