/*
 * Keeps running counts of a stream of packets and RailCom cutouts for display. Take counts a
 * packet's faults first, then sorts it as broken, without meaning or meaningful; only the last
 * kind changes the layout and the refresh table. Packets must come in the order of their end
 * samples, since gaps are unsigned differences.
 */
#include "monitor/MonitorBoard.h"

#include <algorithm>
#include <cstdio>

#include "packets/MeaningText.h"
#include "railcom/DatagramText.h"

namespace monitor {

// At least one sample a bucket: a rate below 10 would give 0, and CountInSecond divides by it.
MonitorBoard::MonitorBoard(std::uint32_t sampleRateHz)
    : rateHz(sampleRateHz), bucketSamples(std::max<std::uint64_t>(1, sampleRateHz / Buckets)) {}

void MonitorBoard::Take(const packets::Packet& packet, const packets::Reading& reading) {
    latest = std::max(latest, packet.end);
    for (const packets::Fault& fault : packet.Faults()) CountFault(fault, packet);
    // Counted as decode's summary counts them: a packet read to its end bit,
    // the others by how they ended.
    if (packet.broken) {
        ++(packet.cutOff ? cutOff : brokenOff);
        return;
    }
    ++packets;
    CountInSecond(packet.end);
    if (!reading.meaningful) {
        ++withoutMeaning;
        return;
    }
    layout.Apply(reading.meaning);
    const packets::Meaning& meaning = reading.meaning;
    std::string who(packets::WhoText(meaning).View());
    // The text is part of the key, so one address under two descriptions gets two entries. The key
    // takes a copy, which leaves who free to be moved from below.
    Refresh& address =
        refresh[{static_cast<int>(meaning.space), meaning.longAddress, meaning.address, who}];
    if (address.who.empty()) address.who = std::move(who);
    // The first packet has no earlier one to measure a gap from; it only marks where the average
    // starts.
    if (address.packets > 0) {
        address.widestGap = std::max(address.widestGap, packet.end - address.lastEnd);
    } else {
        address.firstEnd = packet.end;
    }
    address.lastEnd = packet.end;
    ++address.packets;
}

void MonitorBoard::TakeAnswer(const railcom::CutoutAnswer& answer,
                              const railcom::PacketContext& context) {
    answers.detector = true;
    ++answers.cutouts;
    if (answer.Answered()) ++answers.answered;
    for (const railcom::Channel* channel : {&answer.channel1, &answer.channel2}) {
        for (const railcom::Datagram& datagram : channel->Datagrams()) {
            ++answers.datagrams;
            answers.lastSample = answer.start;
            answers.last = railcom::DatagramText(datagram, context);
        }
    }
}

void MonitorBoard::ClearCounts() {
    packets = 0;
    withoutMeaning = 0;
    brokenOff = 0;
    cutOff = 0;
    bucketCount.fill(0);
    refresh.clear();
    faults.clear();
    // Kept because it tells that a detector is there: without it the screen would lose its railcom
    // line until the next cutout.
    const bool detector = answers.detector;
    answers = Answers{};
    answers.detector = detector;
}

void MonitorBoard::CountInSecond(std::uint64_t endSample) {
    // Ten slots are reused in turn. With 100000 samples a bucket, a packet ending at 1234567 has
    // id 12 and slot 2; a count left there from id 2 is dropped first.
    const std::uint64_t id = endSample / bucketSamples;
    const unsigned slot = static_cast<unsigned>(id % Buckets);
    if (bucketId[slot] != id) {
        bucketId[slot] = id;
        bucketCount[slot] = 0;
    }
    ++bucketCount[slot];
}

std::uint64_t MonitorBoard::PacketsLastSecond() const {
    const std::uint64_t now = latest / bucketSamples;
    std::uint64_t sum = 0;
    for (unsigned slot = 0; slot < Buckets; ++slot) {
        // Slots not reused during a pause still hold old ids. With now at 12, ids 3 to 12 count.
        // Adding on the left avoids the wrap that now - Buckets would have early in a run.
        if (bucketId[slot] + Buckets > now && bucketId[slot] <= now) sum += bucketCount[slot];
    }
    return sum;
}

void MonitorBoard::CountFault(const packets::Fault& fault, const packets::Packet& packet) {
    FaultTally& tally = faults[std::string(packets::FaultTypeWord(fault.type))];
    ++tally.count;
    tally.lastSample = fault.sample;
    std::string numbers;
    for (const double us : fault.Microseconds()) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.1f", numbers.empty() ? "" : ", ", us);
        numbers += text;
    }
    if (!numbers.empty()) numbers += " µs";
    if (!fault.Limit().empty()) {
        numbers += (numbers.empty() ? "limit " : " against ") + std::string(fault.Limit());
    }
    if (fault.type == packets::FaultType::Checksum &&
        packet.checksum == packets::ChecksumVerdict::Bad) {
        // A checksum's numbers are the byte sent and the one the others ask for.
        char text[48];
        std::snprintf(text, sizeof text, "sent 0x%02X, expected 0x%02X", packet.lastByte,
                      packet.expectedChecksum);
        numbers = text;
    }
    // Overwritten even when empty, so that the numbers belong to the fault at lastSample.
    tally.lastNumbers = numbers;
}

}  // namespace monitor
