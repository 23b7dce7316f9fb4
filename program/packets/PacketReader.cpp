/*
 * Reads packets in the order they were sent, since the service mode and the layout carry over from
 * one to the next. Read interprets each packet, applies it to the layout and counts it.
 */
#include "packets/PacketReader.h"

#include "packets/MeaningText.h"

namespace packets {

void PacketTally::CountEnding(const Packet& packet) {
    if (!packet.broken) {
        ++whole;
    } else if (packet.cutOff) {
        ++cutOff;
    } else {
        ++broken;
    }
}

void PacketTally::Count(const Reading& reading) {
    if (!reading.meaningful) {
        ++faulty;
        return;
    }
    ++byKind[static_cast<std::size_t>(reading.meaning.kind)];
    const ShortText who = WhoText(reading.meaning);
    // Looks up by view, so a string is built only for a new name.
    const auto place = byAddress.find(who.View());
    if (place != byAddress.end()) {
        ++place->second;
    } else {
        byAddress.emplace(std::string(who.View()), 1);
    }
}

PacketReader::PacketReader(const ReaderChoices& choices, std::uint32_t sampleRateHz)
    : choices(choices), serviceMode(choices.serviceMode, sampleRateHz) {}

Reading PacketReader::Read(const Packet& packet) {
    Reading reading;
    // The tracker sees every packet, even one not well formed, and must do so before Interpret
    // uses its state and page.
    const bool service = serviceMode.Next(packet);
    if (packet.WellFormed()) {
        reading.meaningful = true;
        reading.meaning = Interpret(packet.Data(), {choices.speedSteps, service,
                                                    choices.accessoryOffset, serviceMode.Page()});
        reading.changes = layout.Apply(reading.meaning);
    }
    tally.Count(reading);
    tally.CountEnding(packet);
    return reading;
}

}  // namespace packets
