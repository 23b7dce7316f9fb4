#include "packets/Packet.h"

#include <algorithm>

namespace packets {

std::string_view FaultTypeWord(FaultType type) {
    switch (type) {
        case FaultType::BitTiming:
            return "bit-timing";
        case FaultType::OutOfProfile:
            return "out-of-profile";
        case FaultType::Error:
            return "error";
        case FaultType::ShortPreamble:
            return "short-preamble";
        case FaultType::Checksum:
            return "checksum";
        case FaultType::Cutout:
            return "cutout";
        case FaultType::LeadIn:
            return "lead-in";
    }
    return "error";
}

void Fault::AddMicroseconds(double value) {
    if (usCount < MaxMeasurements) {
        us[usCount++] = value;
    }
}

void Fault::SetLimit(std::string_view text) {
    std::size_t length = std::min(text.size(), LimitCapacity - 1);
    // Cut between characters: never inside a µ.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::copy_n(text.data(), length, limit.data());
    limit[length] = '\0';
}

std::string_view Fault::Limit() const {
    return std::string_view(limit.data());
}

std::span<const std::uint8_t> Packet::Bytes() const {
    return {bytes.data(), std::min<std::size_t>(byteCount, MaxBytes)};
}

std::span<const std::uint8_t> Packet::Data() const {
    const std::span<const std::uint8_t> kept = Bytes();
    // A packet too long to keep whole lost its last bytes, the checksum among them.
    if (checksum == ChecksumVerdict::Missing || kept.empty() || byteCount > MaxBytes) {
        return kept;
    }
    return kept.first(kept.size() - 1);
}

bool Packet::WellFormed() const {
    return !broken && checksum == ChecksumVerdict::Ok && !TooLong() && !TooShort() &&
           CountedPreambleBits() >= DecoderMinimumPreambleBits;
}

void Packet::AddByte(std::uint8_t byte) {
    if (byteCount < MaxBytes) {
        bytes[byteCount] = byte;
    }
    ++byteCount;
    bytesXor ^= byte;
    lastByte = byte;
}

Fault* Packet::AddFault(const Fault& fault) {
    if (faultCount == MaxFaults) {
        ++faultsNotKept;
        return nullptr;
    }
    faults[faultCount] = fault;
    return &faults[faultCount++];
}

}  // namespace packets
