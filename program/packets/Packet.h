// One DCC packet as read from the track: where it lies in the capture, its
// preamble, its bytes (the error-detection byte last), the checksum verdict and
// every fault found inside it. Plain data of a fixed size: a packet costs no
// allocation, so a run of any length keeps only the one being built.
//
// Packets come from the plug-in's frames and markers (PacketAssembler) or from
// any other reader of the signal; everything downstream (meaning, filters,
// layout state, writers) takes a Packet and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace packets {

enum class FaultType : std::uint8_t {
    BitTiming,      // a bit outside the profile's bit check
    OutOfProfile,   // a half-bit only a relaxed window accepts
    Error,          // an invalid half-bit or two halves of different classes
    ShortPreamble,  // fewer preamble bits than the profile asks for
    Checksum,       // the bytes do not XOR to 0
    Cutout,         // a track cutout after the end bit (a measurement, not an error)
    LeadIn,         // the signal before the first preamble bit
};

// The JSON word of a type: "bit-timing", "out-of-profile", "error", ...
std::string_view FaultTypeWord(FaultType type);

// Byte index of a fault in the preamble (before the first data byte).
inline constexpr std::int16_t InPreamble = -1;

struct Fault {
    static constexpr std::size_t MaxMeasurements = 4;
    static constexpr std::size_t LimitCapacity = 48;

    FaultType type = FaultType::Error;
    // Where in the packet: an index into Packet::bytes, or InPreamble. A fault
    // on the bits of byte k, on its start bit or on the bit that ends it has k.
    std::int16_t byte = InPreamble;
    std::uint64_t sample = 0;  // where the fault was marked
    // Measured widths in microseconds (half-bits, bits, a cutout), as many as
    // the fault has; empty when nobody measured it.
    std::array<double, MaxMeasurements> us{};
    std::uint8_t usCount = 0;
    // The limit it broke, as text ("55-61 us"); NUL-terminated, cut to fit.
    std::array<char, LimitCapacity> limit{};

    void AddMicroseconds(double value);
    std::span<const double> Microseconds() const { return {us.data(), usCount}; }
    void SetLimit(std::string_view text);
    std::string_view Limit() const;
};

enum class ChecksumVerdict : std::uint8_t {
    Ok,       // the bytes XOR to 0
    Bad,      // they do not; expectedChecksum is the byte that would have fitted
    Missing,  // the packet broke off before its last byte
};

// Fewer preamble bits than this and a decoder does not take the packet.
inline constexpr std::uint32_t DecoderMinimumPreambleBits = 10;
// A RailCom cutout after the end bit takes the place of this many preamble bits.
inline constexpr std::uint32_t CutoutPreambleBits = 4;

struct Packet {
    // Far longer than any packet the standards define (automatic logon's
    // longest has 15 bytes): what goes beyond is counted in byteCount, and in
    // the XOR of the bytes, but not kept.
    static constexpr std::size_t MaxBytes = 256;
    // Fewer bytes than this hold no instruction: an address, at least one
    // instruction byte and the error-detection byte.
    static constexpr std::size_t MinBytes = 3;
    static constexpr std::size_t MaxFaults = 12;

    std::uint64_t number = 0;    // the packet's place in the run, from 0
    std::uint64_t start = 0;     // first sample of the preamble
    std::uint64_t startBit = 0;  // where the packet start bit begins (the preamble's end)
    std::uint64_t end = 0;       // the end bit's marker; for a broken packet its last sample seen
    std::uint32_t preambleBits = 0;  // the ones seen before the start bit
    bool preambleShort = false;      // fewer bits than the profile asks for
    // The preamble follows a RailCom cutout, which counts for CutoutPreambleBits more.
    bool afterCutout = false;

    std::array<std::uint8_t, MaxBytes> bytes{};  // data bytes, then the checksum byte
    std::uint32_t byteCount = 0;                 // bytes read, kept or not
    std::uint8_t bytesXor = 0;                   // of every byte read, kept or not
    std::uint8_t lastByte = 0;                   // the last byte read, kept or not

    ChecksumVerdict checksum = ChecksumVerdict::Missing;
    std::uint8_t expectedChecksum = 0;  // what the last byte should be for an XOR of 0
    bool broken = false;                // broke off before its end bit; bytes holds what it got
    // Broken because the capture ended before its end bit, not by the signal.
    bool cutOff = false;
    // The RailCom cutout after the end bit, as a reader below the plug-in's
    // rate sees it: the long level it makes (with the end bit's last half
    // where the probe joins them), in µs; 0 when none followed. A measurement
    // of the layout, not a fault: at such a rate no rule on it can be judged.
    double cutoutUs = 0;
    std::uint64_t cutoutStart = 0;  // where that long level begins

    std::array<Fault, MaxFaults> faults{};
    std::uint8_t faultCount = 0;
    std::uint32_t faultsNotKept = 0;  // faults beyond MaxFaults

    // Every byte kept, the checksum byte included when there is one.
    std::span<const std::uint8_t> Bytes() const;
    // The bytes that carry meaning: without the checksum byte of a whole packet.
    std::span<const std::uint8_t> Data() const;
    std::span<const Fault> Faults() const { return {faults.data(), faultCount}; }
    // True when a decoder would act on it: whole, checksum good, every byte
    // kept, long enough for an instruction, and a preamble of at least
    // DecoderMinimumPreambleBits.
    bool WellFormed() const;
    // The preamble as the standards count it: with the cutout before it.
    std::uint32_t CountedPreambleBits() const {
        return preambleBits + (afterCutout ? CutoutPreambleBits : 0);
    }
    // Whole, but too short to hold any instruction (one data byte and its checksum).
    bool TooShort() const { return !broken && byteCount < MinBytes; }
    bool TooLong() const { return byteCount > MaxBytes; }

    void AddByte(std::uint8_t byte);
    // Keeps the fault if there is room; returns it, or nullptr when counted only.
    Fault* AddFault(const Fault& fault);
};

// Copies what is read of a packet into a reused one: every field, and of the
// bytes and faults the kept ones; the slots past the counts keep what they
// held, as nothing reads them. A fraction of a whole packet's 1.6 KB.
void CopyKept(Packet& to, const Packet& from);

}  // namespace packets
