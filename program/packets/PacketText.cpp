#include "packets/PacketText.h"

#include "packets/FaultMeasurement.h"

namespace packets {

namespace {

void Separate(ShortText& text) {
    if (!text.Empty()) text.Add("; ");
}

std::string_view FaultWords(FaultType type) {
    switch (type) {
        case FaultType::BitTiming:
            return "bit timing";
        case FaultType::OutOfProfile:
            return "out of profile";
        case FaultType::LeadIn:
            return "before the first preamble";
        case FaultType::Cutout:
            return "RailCom cutout";
        default:
            return "error";
    }
}

// Faults the verdict or the preamble count already tell, and measurements
// that are no fault, are left to them.
bool SaidElsewhere(const Packet& packet, const Fault& fault) {
    switch (fault.type) {
        case FaultType::Checksum:
            return true;
        case FaultType::ShortPreamble:
            return !HasMeasurement(fault);  // "preamble 9: too few" says it, unmeasured
        case FaultType::Error:
            // "broken after" says it, unless there are numbers to tell
            return packet.broken && !HasMeasurement(fault);
        default:
            return false;
    }
}

// A short preamble measured says so with its numbers, in place of "too few";
// one cut by the start of the capture is no fault at all.
bool MeasuredShortPreamble(const Packet& packet) {
    for (const Fault& fault : packet.Faults()) {
        if (fault.type == FaultType::ShortPreamble && HasMeasurement(fault)) return true;
        if (fault.type == FaultType::LeadIn && fault.sample < packet.startBit) return true;
    }
    return false;
}

bool SeenBefore(std::span<const Fault> faults, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        if (faults[i].type == faults[index].type && faults[i].byte == faults[index].byte) {
            return true;
        }
    }
    return false;
}

// "bit timing in byte 2: halves 58 and 66 µs, skew 8 µs > 6 µs"; a measured
// short preamble is its numbers alone, and before the first preamble or in a
// cutout a place in the packet says nothing.
void AddFault(ShortText& text, const Fault& fault, std::uint32_t preambleBits) {
    if (fault.type == FaultType::ShortPreamble) {
        AddMeasurement(text, fault, preambleBits);
        return;
    }
    text.Add(FaultWords(fault.type));
    if (fault.type != FaultType::LeadIn && fault.type != FaultType::Cutout) {
        if (fault.byte == InPreamble) {
            text.Add(" in preamble");
        } else {
            text.Add(" in byte ").Number(fault.byte + 1);
        }
    }
    if (HasMeasurement(fault)) {
        text.Add(": ");
        AddMeasurement(text, fault, preambleBits);
    }
}

}  // namespace

ShortText FaultText(const Packet& packet) {
    ShortText text;
    if (packet.checksum == ChecksumVerdict::Bad) {
        text.Add("checksum BAD (expected 0x").Hex(packet.expectedChecksum).Add(')');
    }
    if (packet.broken) {
        Separate(text);
        text.Add(packet.cutOff ? "cut off by the end of the capture after " : "broken after ")
            .Number(packet.byteCount);
        text.Add(packet.byteCount == 1 ? " byte" : " bytes");
    }
    if ((packet.preambleShort || packet.CountedPreambleBits() < DecoderMinimumPreambleBits) &&
        !MeasuredShortPreamble(packet)) {
        Separate(text);
        text.Add("preamble ").Number(packet.preambleBits).Add(": too few");
    }
    const std::span<const Fault> faults = packet.Faults();
    for (std::size_t i = 0; i < faults.size(); ++i) {
        if (SaidElsewhere(packet, faults[i]) || SeenBefore(faults, i)) continue;
        Separate(text);
        AddFault(text, faults[i], packet.preambleBits);
    }
    if (packet.TooLong()) {
        Separate(text);
        text.Add("too long: ").Number(packet.byteCount).Add(" bytes, the first ");
        text.Number(Packet::MaxBytes).Add(" kept");
    } else if (packet.TooShort()) {
        Separate(text);
        text.Add("too short: ").Number(packet.byteCount);
        text.Add(packet.byteCount == 1 ? " byte" : " bytes").Add(", no instruction");
    }
    if (packet.faultsNotKept != 0) {
        Separate(text);
        text.Add("and ").Number(packet.faultsNotKept).Add(" more faults");
    }
    return text;
}

ShortText PacketSummaryText(const Packet& packet, const Reading& reading) {
    if (reading.meaningful) {
        return FullText(reading.meaning, packet.Data());
    }
    return FaultText(packet);
}

}  // namespace packets
