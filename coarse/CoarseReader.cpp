#include "coarse/CoarseReader.h"

namespace coarse {

namespace {

// A reading of the wrong polarity pairs the halves of neighbouring bits: at
// every change between one and zero it reads a bit of one half of each, with
// a width halfway between a one's and a zero's. The polarity whose bits fit
// the two widths better by this much (about a dozen such bits) is the one.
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
    if (chosen) {
        chosen->bits.Half(sample, halfHigh == chosen->opensHigh);
        return;
    }
    for (Lane& lane : lanes) {
        lane.bits.Half(sample, halfHigh == lane.opensHigh);
        if (chosen) return;  // this edge chose a lane; the other one stops here
    }
    const double difference = lanes[0].bits.Misfit() - lanes[1].bits.Misfit();
    if (difference >= MisfitToChoose) {
        Choose(lanes[1]);
    } else if (-difference >= MisfitToChoose) {
        Choose(lanes[0]);
    }
}

void CoarseReader::Edges(const std::uint64_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Edge(samples[i]);
}

void CoarseReader::Finish() {
    if (chosen) {
        chosen->framer.Finish();
        return;
    }
    for (Lane& lane : lanes) {
        lane.framer.Finish();
    }
    if (!chosen) ChooseBetter();
}

void CoarseReader::Taken(Lane& lane, const packets::Packet& packet) {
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

void CoarseReader::ChooseBetter() {
    Choose(lanes[1].bits.Misfit() < lanes[0].bits.Misfit() ? lanes[1] : lanes[0]);
}

void CoarseReader::Choose(Lane& lane) {
    chosen = &lane;
    for (std::size_t i = 0; i < lane.heldCount; ++i) HandOn(lane.held[i]);
    lane.heldCount = 0;
    Other(lane).heldCount = 0;
}

void CoarseReader::HandOn(packets::Packet packet) {
    packet.number = handedOn++;
    listener.Take(packet);
}

}  // namespace coarse
