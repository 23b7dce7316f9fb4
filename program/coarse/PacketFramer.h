// Bits into packets: a preamble of at least MinPreambleBits ones, the packet
// start bit, bytes each followed by a separator bit (zero: another byte
// follows; one: the packet ends), and the checksum verdict over the bytes.
//
// A packet whose bits stop making sense before its end bit is handed on as
// broken, with the whole bytes it got; one that ends properly after fewer
// than MinBytes bytes is handed on whole, too short for an instruction, as
// the plug-in reads it. An end bit whose second half runs on
// into a track cutout gives the packet a Cutout fault with the length of that
// long level (half-bit and cutout together), in microseconds. With the probe
// the other way round the cutout's level is that of the half after the end
// bit, so a packet is handed on one bit late, with a Cutout fault when that
// bit opens with such a long level. Before the first preamble (a capture
// that starts inside a packet) nothing is handed on.
//
// A separator bit that may be an end bit followed by a gap or a stretched
// zero (ZeroOrGap) ends the packet when its bytes check. When they do not,
// the packet is kept as it stands, ended there, while the bits go on being
// read as its next byte: should the longer packet check (and end in other
// than a preamble read as 0xFF bytes), it was a stretched zero; else the
// shorter one is handed on, and the ones read since count as the next
// preamble. A ZeroOrGap after a preamble starts a packet in the same way: it
// is handed on only if it checks, else it was a pause in the preamble.
#pragma once

#include <cstdint>

#include "coarse/BitEvents.h"
#include "packets/Packet.h"

namespace coarse {

class PacketListener {
public:
    virtual ~PacketListener() = default;
    virtual void Take(const packets::Packet& packet) = 0;
};

class PacketFramer : public BitListener {
public:
    static constexpr std::uint32_t MinPreambleBits = 10;
    // An address, an instruction and the checksum byte: a shorter packet
    // cannot end at a separator that may be a stretched zero.
    static constexpr std::uint32_t MinBytes = packets::Packet::MinBytes;

    PacketFramer(PacketListener& listener, double samplesPerUs)
        : listener(listener), samplesPerUs(samplesPerUs) {}

    // Inside a packet that a long level cannot have ended: the level was a
    // stretched half of one of its zeros, not a pause between packets.
    bool InPacket() const { return state != State::Preamble && !pendingSet && !tentative; }
    // A whole preamble read: the next zero is the packet start bit.
    bool PreambleRead() const { return state == State::Preamble && ones >= MinPreambleBits; }
    // Reading the bytes of a packet, or of what may be one.
    bool InBytes() const { return state != State::Preamble; }
    // Drops the packet being read, if any, and looks for a preamble afresh.
    void Restart();
    // A whole packet read and not yet handed on (it waits for the next bit).
    const packets::Packet* Waiting() const { return heldSet ? &held : nullptr; }

    void Bit(const BitEvent& bit) override;
    void Invalid(const BitEvent& halves) override;
    // The signal is over: a packet still open is broken where it was last seen.
    void Finish();

private:
    enum class State : std::uint8_t { Preamble, ByteBits, Separator };

    void PreambleBit(const BitEvent& bit);
    void ByteBit(const BitEvent& bit);
    void SeparatorBit(const BitEvent& bit);
    void Complete(const BitEvent& endBit);
    // Ends building at endBit: checksum verdict, end, cutout.
    void Close(const BitEvent& endBit);
    void Break(std::uint64_t sample);
    void NextByte(const BitEvent& separator);
    void CountOnes(const BitEvent& bit);
    // The packet ended at a ZeroOrGap separator, now proven the shorter reading.
    void HandOnPending();
    // A tentative packet that did not check: the ones since are a preamble.
    void DropTentative();
    // The whole packet waiting for the bit after its end bit.
    void HandOnHeld(const BitEvent* next);
    void AddCutout(packets::Packet& packet, std::uint64_t at, double longUs) const;
    bool IsCutout(double longUs) const;

    PacketListener& listener;
    double samplesPerUs;
    State state = State::Preamble;
    std::uint32_t ones = 0;  // ones in a row while looking for a preamble
    std::uint64_t onesStart = 0;
    packets::Packet building;
    std::uint8_t byte = 0;
    unsigned byteBits = 0;
    std::uint64_t byteStart = 0;
    std::uint64_t lastSeen = 0;
    // Begun on a ZeroOrGap after a preamble: a stretched start bit if the
    // packet checks, else a pause, and the ones read since are a preamble.
    bool tentative = false;
    bool heldSet = false;
    packets::Packet held;
    // The shorter reading, while the longer one is being read.
    bool pendingSet = false;
    packets::Packet pending;
    std::uint32_t runOnes = 0;  // ones in a row since the pending or tentative reading began
    std::uint64_t runStart = 0;
};

}  // namespace coarse
