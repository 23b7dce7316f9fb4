// What one RailCom cutout held: where it lay against the packet's end bit,
// the bytes the detector saw in each channel, their symbols, the datagrams
// they make in the context of the packet before, and what was wrong. Plain
// data of a fixed size, so reading a cutout allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "railcom/FourOfEight.h"

namespace railcom {

struct Code {
    std::uint64_t start = 0;  // first sample of the start bit
    std::uint64_t end = 0;    // end of the stop bit
    std::uint8_t code = 0;    // the byte as received
    bool framingError = false;
    Symbol symbol;
};

enum class DatagramName : std::uint8_t {
    AdrHigh, AdrLow, Info1, Pom, Ext, Info, Dyn, Xpom, CvAuto, Block, Search,
    DecoderUnique, DecoderState, Srq, Stat4, Stat1, Time, Error,
};

struct Datagram {
    std::uint8_t id = 0;  // the 4-bit ID (0 for srq, which has none)
    DatagramName name = DatagramName::Pom;
    std::uint64_t value = 0;  // the payload after the ID
    std::uint8_t bits = 0;    // payload bits
    std::uint8_t firstCode = 0;  // index of its first code in its channel
    std::uint8_t codeCount = 0;
};

struct Channel {
    static constexpr std::size_t MaxCodes = 8;
    static constexpr std::size_t MaxDatagrams = 6;
    std::array<Code, MaxCodes> codes{};
    std::uint8_t codeCount = 0;  // kept
    std::uint8_t seen = 0;       // received, kept or not
    std::array<Datagram, MaxDatagrams> datagrams{};
    std::uint8_t datagramCount = 0;

    std::span<const Code> Codes() const { return {codes.data(), codeCount}; }
    void Reset() { codeCount = seen = datagramCount = 0; }
    std::span<const Datagram> Datagrams() const { return {datagrams.data(), datagramCount}; }
    // Inline: a cutout adds a few of each, and a call each was a third of its reading.
    // Field by field, in place: a Code built first and copied in stalled on its packing.
    void Add(std::uint64_t start, std::uint64_t end, std::uint8_t byte, bool framingError,
             Symbol symbol) {
        if (seen < 255) ++seen;
        if (codeCount >= MaxCodes) return;
        Code& code = codes[codeCount++];
        code.start = start;
        code.end = end;
        code.code = byte;
        code.framingError = framingError;
        code.symbol = symbol;
    }
    // Field by field too: the datagram was just built on the stack a byte at a time.
    void AddDatagram(const Datagram& datagram) {
        if (datagramCount >= MaxDatagrams) return;
        Datagram& into = datagrams[datagramCount++];
        into.id = datagram.id;
        into.name = datagram.name;
        into.value = datagram.value;
        into.bits = datagram.bits;
        into.firstCode = datagram.firstCode;
        into.codeCount = datagram.codeCount;
    }
};

enum class AnswerFaultType : std::uint8_t {
    InvalidCode,    // a byte without four 1 bits
    FramingError,   // its stop bit at space
    OutsideWindow,  // a byte not inside its channel's window
    Ch1Collision,   // channel 1 held an invalid code or more than two bytes
    CutoutEarly,    // started before 26 us
    CutoutLate,     // started after 32 us
    CutoutShort,    // ended before 454 us
    CutoutLong,     // ended after 488 us
    NoReply,        // a CV read on the main got nothing in channel 2
    NoCutout,       // the end bit was followed by no cutout where one was expected
    Undecodable,    // an unknown ID, a datagram longer than the bytes left
};

struct AnswerFault {
    AnswerFaultType type = AnswerFaultType::InvalidCode;
    std::uint8_t channel = 0;  // 1 or 2, 0 where none applies
    std::uint8_t code = 0;     // the byte it concerns (invalid, framing, outside, undecodable)
    std::uint64_t sample = 0;  // where
    double us = 0;             // microseconds from the end bit (byte start, cutout edge)
    double usEnd = 0;          // a byte's end (outside window)
};

// Readings a tolerant reader accepts from real decoders; each is said when met.
enum Quirk : std::uint16_t {
    QuirkNone = 0,
    QuirkShortExt = 1 << 0,       // EXT in two bytes instead of three
    QuirkNackPadding = 1 << 1,    // a POM answer padded with NACK bytes
    QuirkWindowSlip = 1 << 2,     // one byte in channel 1, the rest in channel 2: read joined
    QuirkDoubleAck = 1 << 3,      // both ACK codes, or two ACKs, in a row
    QuirkAdrInCh2 = 1 << 4,       // an address datagram in channel 2
    QuirkTwoPom = 1 << 5,         // two POM answers back to back
    QuirkWideWindow = 1 << 6,     // a byte outside its window but inside the wider limits
                                  // some readers allow (channel 1 from 32 us, channel 2 to 488 us)
};

struct CutoutAnswer {
    static constexpr std::size_t MaxFaults = 12;

    std::uint64_t index = 0;   // the cutout's place in the run, from 0
    std::uint64_t packet = 0;  // the index of the packet before it
    std::uint64_t endBit = 0;  // the end bit's closing edge
    std::uint64_t start = 0;   // the cutout's first sample
    std::uint64_t end = 0;     // its last
    bool found = true;         // false: no cutout followed the end bit (NoCutout)
    bool startSeen = true;     // false: the track signal does not show it (one probe)
    double startUs = 0;        // from the end bit
    double endUs = 0;
    bool readable = true;  // false: the rate is too low to read the bytes
    Channel channel1;
    Channel channel2;
    std::array<AnswerFault, MaxFaults> faults{};
    std::uint8_t faultCount = 0;
    std::uint16_t faultsSeen = 0;
    std::uint16_t quirks = QuirkNone;

    std::span<const AnswerFault> Faults() const { return {faults.data(), faultCount}; }
    void AddFault(const AnswerFault& fault) {
        ++faultsSeen;
        if (faultCount < MaxFaults) faults[faultCount++] = fault;
    }
    bool Answered() const { return channel1.seen + channel2.seen > 0; }
    // As a fresh answer reads, the slots past each count left as they are (no
    // one reads them): a run reads its cutouts into one answer, and zeroing
    // its arrays was a third of reading one.
    void Reset() {
        index = packet = endBit = start = end = 0;
        found = true;
        startSeen = true;
        startUs = endUs = 0;
        readable = true;
        channel1.Reset();
        channel2.Reset();
        faultCount = 0;
        faultsSeen = 0;
        quirks = QuirkNone;
    }
};
// A field added to the answer is reset in Reset() too (RailComReading's
// reused-answer test compares every field); then this size follows.
static_assert(sizeof(CutoutAnswer) == 1168, "reset the new field of CutoutAnswer in Reset()");

}  // namespace railcom
