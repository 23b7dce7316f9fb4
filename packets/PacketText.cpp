/*
 * Puts a packet into words: its meaning when the reading has one, otherwise a list of what went
 * wrong. The list has a fixed order: checksum, break-off, preamble, single faults, excess length,
 * then the number of faults not kept. Parts after the first call Separate before adding their
 * words, so a part that does not apply leaves no stray "; ". A packet with nothing to report gets
 * an empty text.
 */
#include "packets/PacketText.h"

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
            return "lead-in";
        default:
            return "error";
    }
}

// Faults the verdict or the preamble count already tell, and measurements
// that are no fault, are left to them.
bool SaidElsewhere(const Packet& packet, const Fault& fault) {
    switch (fault.type) {
        case FaultType::Checksum:
        case FaultType::ShortPreamble:
        case FaultType::Cutout:
            return true;
        case FaultType::Error:
            return packet.broken;  // "broken after" says it
        default:
            return false;
    }
}

// Looks only at entries before index, so the first of several faults with the same type and byte
// is told and later ones are dropped.
bool SeenBefore(std::span<const Fault> faults, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        if (faults[i].type == faults[index].type && faults[i].byte == faults[index].byte) {
            return true;
        }
    }
    return false;
}

}  // namespace

ShortText FaultText(const Packet& packet) {
    ShortText text;
    if (packet.checksum == ChecksumVerdict::Bad) {
        text.Add("checksum BAD (expected 0x").Hex(packet.expectedChecksum).Add(')');
    }
    if (packet.broken) {
        Separate(text);
        text.Add("broken after ").Number(packet.byteCount);
        text.Add(packet.byteCount == 1 ? " byte" : " bytes");
    }
    // Either sign is enough: the packet's own flag, or a bit count below the decoder's minimum.
    if (packet.preambleShort || packet.preambleBits < DecoderMinimumPreambleBits) {
        Separate(text);
        text.Add("preamble ").Number(packet.preambleBits).Add(": too few");
    }
    const std::span<const Fault> faults = packet.Faults();
    for (std::size_t i = 0; i < faults.size(); ++i) {
        if (SaidElsewhere(packet, faults[i]) || SeenBefore(faults, i)) continue;
        Separate(text);
        text.Add(FaultWords(faults[i].type));
        // InPreamble is a marker, not a position, so it is tested before the addition below.
        // Positions count from zero: a stored 0 reads "in byte 1".
        if (faults[i].byte == InPreamble) {
            text.Add(" in preamble");
        } else {
            text.Add(" in byte ").Number(faults[i].byte + 1);
        }
    }
    if (packet.byteCount > Packet::MaxBytes) {
        Separate(text);
        text.Add("too long: ").Number(packet.byteCount).Add(" bytes");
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
