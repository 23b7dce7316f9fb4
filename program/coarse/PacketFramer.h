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
// bit opens with such a long level.
//
// A preamble is MinPreambleBits ones, but where fewer show it is still read
// from ShortestPreambleBits on, as the plug-in reads it: after a cutout,
// which takes the place of its first bits (the packet says it follows one),
// and at the capture's start, where the capture cut it (the packet carries a
// LeadIn fault with the bits seen against MinPreambleBits).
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
    // Fewer ones than this are no preamble at all, even after a cutout.
    static constexpr std::uint32_t ShortestPreambleBits = 6;
    // An address, an instruction and the checksum byte: a shorter packet
    // cannot end at a separator that may be a stretched zero.
    static constexpr std::uint32_t MinBytes = packets::Packet::MinBytes;

    PacketFramer(PacketListener& listener, double samplesPerUs)
        : listener(listener), samplesPerUs(samplesPerUs) {}

    // Inside a packet that a long level cannot have ended: the level was a
    // stretched half of one of its zeros, not a pause between packets.
    bool InPacket() const { return state != State::Preamble && !pendingSet && !tentative; }
    // A whole preamble read: the next zero is the packet start bit.
    bool PreambleRead() const {
        return state == State::Preamble && ones >= PreambleNeeded();
    }
    // Reading the bytes of a packet, or of what may be one.
    bool InBytes() const { return state != State::Preamble; }
    // Drops the packet being read, if any, and looks for a preamble afresh.
    void Restart();
    // The capture began with a level before the first preamble's ones: a
    // short preamble there is the station's, not cut by the capture.
    void StartsBeforeTheOnes() { startCut = false; }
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
    void AddCutout(packets::Packet& packet, std::uint64_t at, double longUs);
    // The ones a preamble needs here: fewer after a cutout or at the capture's start.
    std::uint32_t PreambleNeeded() const {
        // At the start the bit whose first half came before the capture is not read.
        if (leadIn) return startCut ? ShortestPreambleBits - 1 : ShortestPreambleBits;
        return afterCutout ? ShortestPreambleBits : MinPreambleBits;
    }
    // The run of ones so far is broken: it was no preamble.
    void ResetOnes();
    bool IsCutout(double longUs) const;

    PacketListener& listener;
    double samplesPerUs;
    State state = State::Preamble;
    std::uint32_t ones = 0;  // ones in a row while looking for a preamble
    std::uint64_t onesStart = 0;
    // The ones being counted follow a cutout, or began with the capture.
    bool afterCutout = false;
    bool leadIn = true;
    bool startCut = true;  // the capture may have begun inside the first ones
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
