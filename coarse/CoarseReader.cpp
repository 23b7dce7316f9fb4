#include "coarse/CoarseReader.h"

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
    const std::uint64_t from = lastEdge;
    started = true;
    lastEdge = sample;
    if (longLevel) {
        StartChoice(from);
    } else if (!chosen) {
        ChooseWhenClear();
    }
}

void CoarseReader::Edges(const std::uint64_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Edge(samples[i]);
}

void CoarseReader::Finish() {
    for (Lane& lane : lanes) lane.framer.Finish();
    if (!chosen) ChooseBetter();
}

void CoarseReader::Taken(Lane& lane, const packets::Packet& packet) {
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
    if (difference >= MisfitToChoose) {
        Choose(lanes[1]);
    } else if (-difference >= MisfitToChoose) {
        Choose(lanes[0]);
    }
}

// On what there is: the reading whose bits fit clearly better (the earlier
// choice need only fit about as well), else the one with more packets that
// check, else the better fit.
void CoarseReader::ChooseBetter() {
    Choose(Better());
}

CoarseReader::Lane& CoarseReader::Better() {
    double misfit0 = Misfit(lanes[0]), misfit1 = Misfit(lanes[1]);
    if (chosenBefore == &lanes[0]) misfit0 -= MisfitToChoose / 3;
    if (chosenBefore == &lanes[1]) misfit1 -= MisfitToChoose / 3;
    const std::size_t good0 = GoodPackets(lanes[0]), good1 = GoodPackets(lanes[1]);
    if (std::abs(misfit0 - misfit1) < MisfitToChoose / 3 && good0 != good1) {
        return good1 > good0 ? lanes[1] : lanes[0];
    }
    return misfit1 < misfit0 ? lanes[1] : lanes[0];
}

std::size_t CoarseReader::GoodPackets(const Lane& lane) {
    const auto good = [](const packets::Packet& packet) {
        return !packet.broken && packet.checksum == packets::ChecksumVerdict::Ok;
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < lane.heldCount; ++i) count += good(lane.held[i]) ? 1 : 0;
    const packets::Packet* waiting = lane.framer.Waiting();
    return count + (waiting && good(*waiting) ? 1 : 0);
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
