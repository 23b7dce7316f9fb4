/*
 * Fills a packet and its faults within fixed arrays and answers what can be read back from them.
 * Additions past the room are dropped, but a packet goes on counting them, so a reader can tell
 * that something is lacking. The counts therefore decide how much of each array is valid, and both
 * the views and the copying go by them. The checksum verdict is set from outside; here it decides
 * whether the last byte is data and whether the packet is well formed.
 */
#include "packets/Packet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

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

// Measurements beyond MaxMeasurements are dropped without a count.
void Fault::AddMicroseconds(double value) {
    if (usCount < MaxMeasurements) {
        us[usCount++] = value;
    }
}

void Fault::SetLimit(std::string_view text) {
    // One place is kept for the NUL. If the first byte left out continues a UTF-8 character, the
    // cut moves back to that character's start: with a µ in bytes 46 and 47 of a longer text,
    // length goes from 47 to 46.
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
    // The view ends at the first NUL and points into this fault, so it lasts no longer than the
    // fault or its present limit.
    return std::string_view(limit.data());
}

// The packet is copied as bytes around its two arrays: whatever fields come
// before, between or after them are copied whole.
void CopyKept(Packet& to, const Packet& from) {
    // Copying by bytes needs the first property and offsetof relies on the second. The two packets
    // must be distinct, as memcpy does not allow overlap.
    static_assert(std::is_trivially_copyable_v<Packet> && std::is_standard_layout_v<Packet>);
    constexpr std::size_t bytesAt = offsetof(Packet, bytes);
    constexpr std::size_t bytesEnd = bytesAt + sizeof(Packet::bytes);
    constexpr std::size_t faultsAt = offsetof(Packet, faults);
    constexpr std::size_t faultsEnd = faultsAt + sizeof(Packet::faults);
    static_assert(bytesEnd <= faultsAt);
    auto* target = reinterpret_cast<unsigned char*>(&to);
    const auto* source = reinterpret_cast<const unsigned char*>(&from);
    std::memcpy(target, source, bytesAt);
    std::memcpy(target + bytesEnd, source + bytesEnd, faultsAt - bytesEnd);
    std::memcpy(target + faultsEnd, source + faultsEnd, sizeof(Packet) - faultsEnd);
    // Bytes() stops at MaxBytes, so a byteCount of 300 copies 256 bytes while the count itself
    // stays 300.
    std::copy_n(from.bytes.begin(), from.Bytes().size(), to.bytes.begin());
    std::copy_n(from.faults.begin(), from.faultCount, to.faults.begin());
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

// The preamble is judged with its cutout: 6 bits after a cutout count as 10 and just pass.
bool Packet::WellFormed() const {
    return !broken && checksum == ChecksumVerdict::Ok && !TooLong() && !TooShort() &&
           CountedPreambleBits() >= DecoderMinimumPreambleBits;
}

void Packet::AddByte(std::uint8_t byte) {
    if (byteCount < MaxBytes) {
        bytes[byteCount] = byte;
    }
    // Count, XOR and last byte run on past the room in the array, so TooLong() can notice the
    // excess and the XOR still covers the whole packet.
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
    // The pointer leads into this packet's own array; a copy of the packet has its own fault.
    return &faults[faultCount++];
}

}  // namespace packets
