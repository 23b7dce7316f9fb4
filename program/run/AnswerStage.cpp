#include "run/AnswerStage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "railcom/CutoutReading.h"
#include "railcom/DatagramText.h"

namespace app {

// Where one cutout lies: the end bit's closing edge and the quiet track.
struct CutoutPlace {
    railcom::CutoutTimes times;
};

namespace {

// How far past a packet's end-bit marker its cutout's last answers may come:
// the second half of the end bit, the longest cutout, a byte.
constexpr double ReadPastUs = 64 + 488 + 40 + 500;
// From a packet's end to its end bit's closing edge: up to the end bit's
// second half, as long as a decoder takes a one half-bit, give or take the
// resolution of a coarse reading.
constexpr double EndBitSlackUs = 12, EndBitHalfMaxUs = 80;
// A stub after the end bit shorter than a one half-bit: the cutout began in it.
constexpr double StubMaxUs = 50;

}  // namespace

AnswerStage::AnswerStage(Output& inner, AnswerHub& hub, const AnswerRoles& roles, U32 rateHz)
    : inner(inner),
      hub(hub),
      roles(roles),
      rate(rateHz),
      readPast(Samples(ReadPastUs)),
      endBitSlack(Samples(EndBitSlackUs)),
      endBitHalfMax(Samples(EndBitHalfMaxUs)),
      stubMax(Samples(StubMaxUs)),
      byteTail(Samples(8)),
      acks(rateHz) {
    totals.detector = roles.detector;
    totals.rails = roles.rails;
    totals.ackSense = roles.ack;
    totals.readable = railcom::AnswersReadable(rateHz);
    totals.usPerSample = 1e6 / rateHz;
    inner.BeginAnswers();
}

std::uint64_t AnswerStage::Samples(double us) const {
    return static_cast<std::uint64_t>(std::llround(us * rate / 1e6));
}

void AnswerStage::Pulses(std::uint64_t before) {
    if (!roles.ack) return;
    hub.WaitFor(before);
    hub.TakePulses(before, pulsesTaken);
    for (const railcom::AckPulse& pulse : pulsesTaken) {
        AckEvent event;
        event.index = pulses++;
        event.verdict = acks.Pulse(pulse);
        event.afterService = event.verdict.answers;
        ++totals.pulses;
        if (event.verdict.lengthOk) ++totals.pulsesInLength;
        // A pulse goes with the packet it follows, and is left out with it.
        const bool shown = event.afterService ? WasShown(event.verdict.packet) : lastShown;
        if (shown) inner.WriteAck(event);
    }
}

void AnswerStage::Operations() {
    for (const railcom::ServiceOperation& operation : acks.TakeFinished()) {
        ++totals.operations;
        if (operation.ack) {
            ++totals.acknowledged;
            totals.acknowledgedOperations[operation.text] = operation.Outcome();
        }
        if (WasShown(operation.lastPacket)) inner.WriteOperation(OperationEvent{operation});
    }
}

bool AnswerStage::FindCutout(const packets::Packet& packet, CutoutPlace& place) {
    // The plug-in marks a packet's end in the middle of its end bit, the
    // coarse reader at the end bit's closing edge: either is taken.
    const std::uint64_t halfMin = packet.end > endBitSlack ? packet.end - endBitSlack : 0;
    const std::uint64_t halfMax = packet.end + endBitHalfMax;
    auto closes = [&](std::uint64_t edge) { return edge >= halfMin && edge <= halfMax; };
    bool found = false;
    if (roles.rails) {
        hub.TakeQuiet(halfMax + stubMax, quiet);
        for (const railcom::QuietSpan& span : quiet) {
            if (!closes(span.before)) continue;
            place.times = {span.before, span.start, span.end, true};
            found = true;
        }
        return found;
    }
    hub.TakeLevels(halfMax + stubMax, levels);
    for (const railcom::LongLevel& level : levels) {
        if (closes(level.beforeStart) && level.start - level.beforeStart <= stubMax) {
            place.times = {level.beforeStart, level.start, level.end, true};
            found = true;
        } else if (closes(level.start)) {
            // The probe read the level the cutout takes already: its start is not seen.
            place.times = {level.start, 0, level.end, false};
            found = true;
        }
    }
    return found;
}

void AnswerStage::Cutout(const packets::Packet& packet, const packets::Reading& reading) {
    hub.WaitFor(packet.end + readPast);
    CutoutPlace place;
    if (!FindCutout(packet, place)) {
        hub.TakeBytes(packet.end, bytes);  // bytes outside any cutout answer nothing
        if (CutoutExpected(packet, reading)) NoCutout(packet, reading);
        return;
    }
    hub.TakeBytes(place.times.end + byteTail, bytes);
    std::erase_if(bytes, [&](const railcom::UartByte& b) { return b.start < place.times.endBit; });
    const railcom::PacketContext context =
        reading.meaningful ? railcom::ContextOf(packet.Data()) : railcom::PacketContext{};
    railcom::CutoutAnswer& answer = cutoutAnswer;
    railcom::ReadCutout(place.times, context, bytes, rate, roles.detector, answer);
    answer.index = cutouts++;
    answer.packet = packet.number;
    Count(answer, context);
    if (lastShown) inner.WriteAnswer(AnswerEvent{answer, context});
}

bool AnswerStage::CutoutExpected(const packets::Packet& packet,
                                 const packets::Reading& reading) const {
    // A detector is there to read the cutouts; without one, the rails have
    // shown the station opens them.
    if (!roles.detector && totals.cutouts == 0) return false;
    // A broken packet may have no end bit. The programming track has no
    // RailCom: its service-mode packets, and the resets that frame each of
    // its operations, are sent without a cutout.
    if (packet.broken || packet.cutOff) return false;
    if (reading.meaningful && (reading.meaning.space == packets::Space::Service ||
                               reading.meaning.kind == packets::Kind::Reset ||
                               reading.meaning.kind == packets::Kind::HardReset)) {
        return false;
    }
    // The capture ended before the cutout would have.
    const std::uint64_t cutoutOver =
        packet.end + Samples(EndBitHalfMaxUs + railcom::CutoutWindows::EndMax);
    return hub.ReachedBy(HubSource::Track) >= cutoutOver;
}

void AnswerStage::NoCutout(const packets::Packet& packet, const packets::Reading& reading) {
    const railcom::PacketContext context =
        reading.meaningful ? railcom::ContextOf(packet.Data()) : railcom::PacketContext{};
    railcom::CutoutAnswer answer;
    answer.found = false;
    answer.readable = totals.readable;
    answer.endBit = answer.start = answer.end = packet.end;
    railcom::AnswerFault fault;
    fault.type = railcom::AnswerFaultType::NoCutout;
    fault.sample = packet.end;
    answer.AddFault(fault);
    answer.index = cutouts++;
    answer.packet = packet.number;
    Count(answer, context);
    if (lastShown) inner.WriteAnswer(AnswerEvent{answer, context});
}

void AnswerStage::Count(const railcom::CutoutAnswer& a, const railcom::PacketContext& context) {
    if (a.found) ++totals.cutouts;
    if (a.Answered()) ++totals.answered;
    const bool startOk = !a.startSeen || (a.startUs >= railcom::CutoutWindows::StartMin &&
                                          a.startUs <= railcom::CutoutWindows::StartMax);
    if (a.found && startOk && a.endUs >= railcom::CutoutWindows::EndMin &&
        a.endUs <= railcom::CutoutWindows::EndMax) {
        ++totals.cutoutsInWindow;
    }
    totals.bytes += a.channel1.seen + a.channel2.seen;
    totals.ch1Bytes += a.channel1.seen;
    totals.ch2Bytes += a.channel2.seen;
    std::uint64_t ch1Out = 0, ch2Out = 0;
    for (const railcom::AnswerFault& f : a.Faults()) {
        ++faultCounts[static_cast<std::size_t>(f.type)];
        if (f.type == railcom::AnswerFaultType::OutsideWindow) (f.channel == 1 ? ch1Out : ch2Out)++;
    }
    totals.ch1InWindow += a.channel1.seen - std::min<std::uint64_t>(ch1Out, a.channel1.seen);
    totals.ch2InWindow += a.channel2.seen - std::min<std::uint64_t>(ch2Out, a.channel2.seen);
    for (unsigned q = a.quirks; q != 0; q &= q - 1) ++quirkCounts[std::countr_zero(q)];
    for (const railcom::Channel* channel : {&a.channel1, &a.channel2}) {
        for (const railcom::Datagram& d : channel->Datagrams()) {
            ++totals.datagrams;
            if (context.target != railcom::Target::Loco && context.target != railcom::Target::Accessory) {
                continue;
            }
            using railcom::DatagramName;
            if (d.name == DatagramName::AdrHigh) adrHigh = static_cast<std::int32_t>(d.value);
            if (d.name == DatagramName::AdrLow && adrHigh >= 0) {
                // adr_high 0: a short address in adr_low; 0x80 | A13-8: a long one.
                const std::uint32_t address =
                    (adrHigh & 0x80) ? ((static_cast<std::uint32_t>(adrHigh) & 0x3F) << 8) | d.value
                                     : static_cast<std::uint32_t>(d.value & 0x7F);
                ++totals.addresses[address];
            }
            if ((d.name == DatagramName::Pom) && context.cv != railcom::CvAccess::None) {
                totals.cvs[{context.address, context.cvNumber}] = d.value;
            }
            if (d.name == DatagramName::Dyn && (d.value & 0x3F) <= 1 &&
                context.target == railcom::Target::Loco) {
                lastSpeed.insert_or_assign(context.address, std::pair{d, context});
            }
        }
    }
}

void AnswerStage::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    Follow(packet, reading, true);
}

void AnswerStage::SkipPacket(const packets::Packet& packet, const packets::Reading& reading) {
    Follow(packet, reading, false);
}

bool AnswerStage::WasShown(std::uint64_t packet) const {
    const std::size_t slot = packet % ShownKept;
    return shownNumbers[slot] == packet && shownFlags[slot];
}

void AnswerStage::Follow(const packets::Packet& packet, const packets::Reading& reading,
                         bool shown) {
    // Pulses that began before this packet ended answer the packets before it.
    Pulses(packet.end);
    const std::size_t slot = packet.number % ShownKept;
    shownNumbers[slot] = packet.number;
    shownFlags[slot] = shown;
    lastShown = shown;
    if (shown) inner.WritePacket(packet, reading);
    if (roles.ack) {
        const bool service =
            reading.meaningful && reading.meaning.space == packets::Space::Service;
        acks.Packet(packet, service, reading.meaning);
        Operations();
    }
    if (roles.detector || roles.rails) Cutout(packet, reading);
}

// The words of the counts kept by number, and the texts of the last speeds.
void AnswerStage::CloseTotals() {
    for (std::size_t type = 0; type < faultCounts.size(); ++type) {
        if (faultCounts[type] == 0) continue;
        const auto word = railcom::AnswerFaultWord(static_cast<railcom::AnswerFaultType>(type));
        totals.faults[std::string(word)] += faultCounts[type];
    }
    for (std::size_t bit = 0; bit < quirkCounts.size(); ++bit) {
        if (quirkCounts[bit] == 0) continue;
        totals.quirks[railcom::QuirkText(static_cast<std::uint16_t>(1U << bit))] += quirkCounts[bit];
    }
    for (const auto& [address, speed] : lastSpeed) {
        totals.lastSpeed[address] = railcom::DatagramText(speed.first, speed.second);
    }
}

void AnswerStage::WriteSummary(const Summary& summary) {
    Pulses(~std::uint64_t{0});
    acks.Close();
    Operations();
    CloseTotals();
    Summary withAnswers = summary;
    withAnswers.answers = &totals;
    inner.WriteSummary(withAnswers);
}

}  // namespace app
