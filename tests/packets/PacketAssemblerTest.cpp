// Packets built from what the real plug-in adds for a signal: spans, bytes,
// verdicts, broken packets and where each fault lies.
#include <gtest/gtest.h>

#include <vector>

#include "packets/PacketAssembler.h"
#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace {

using packets::ChecksumVerdict;
using packets::FaultType;
using packets::Packet;
using packets::PacketAssembler;

// Feeds the events in order to one assembler and gathers the packets it hands back. A null result
// means no packet was completed by that event. Each packet is copied into the result, which
// therefore outlives the local assembler.
std::vector<Packet> Assemble(const std::vector<Event>& events) {
    PacketAssembler assembler;
    std::vector<Packet> out;
    for (const Event& event : events) {
        const Packet* packet =
            event.isFrame
                ? assembler.AddFrame({event.frame.kind, event.frame.start, event.frame.end,
                                      event.frame.value, (event.frame.flags & FrameErrorFlag) != 0})
                : assembler.AddMarker({event.marker.type, event.marker.sample});
        if (packet) out.push_back(*packet);
    }
    // A packet still open when the events run out comes from here. Without this call the cut-off
    // packet tested further down would be lost.
    if (const Packet* last = assembler.Finish()) out.push_back(*last);
    return out;
}

std::vector<Packet> AssembleDecoded(const DccSignal& signal) {
    return Assemble(Decode(signal).Events());
}

// Copies the kept bytes, with the checksum when there is one, into a vector that can be compared
// with a literal list.
std::vector<std::uint8_t> BytesOf(const Packet& packet) {
    return {packet.Bytes().begin(), packet.Bytes().end()};
}

// The part of a fault that the tests compare: its type and the index of the byte it lies in,
// counted from 0, with -1 for the preamble. The sample is left out, so a test that needs it reads
// Faults() directly.
struct FaultAt {
    FaultType type;
    int byte;
    bool operator==(const FaultAt&) const = default;
};

std::vector<FaultAt> FaultsOf(const Packet& packet) {
    std::vector<FaultAt> out;
    for (const packets::Fault& fault : packet.Faults()) out.push_back({fault.type, fault.byte});
    return out;
}

TEST(PacketAssembler, WholePacketsSpanPreambleToEndBitInOrder) {
    U64 endOfFirst = 0;
    DccSignal signal(1'000'000);
    signal.Packet(14, {0x03, 0x3F, 0x9D, 0xA1}).Mark(endOfFirst).Packet(16, {0xFF, 0x00, 0xFF});
    const DecodeResult decoded = Decode(signal);
    const std::vector<Packet> got = Assemble(decoded.Events());

    ASSERT_EQ(got.size(), 2U);
    const std::vector<U64> ends = decoded.MarkerSamples(PacketEndMarker);
    ASSERT_EQ(ends.size(), 2U);
    EXPECT_EQ(got[0].number, 0U);
    // The first frame is the preamble: the packet starts where it starts, and the start bit is
    // taken from where it ends. The packet's end comes from the end marker, not from a frame.
    EXPECT_EQ(got[0].start, decoded.frames[0].startSample);
    EXPECT_EQ(got[0].startBit, decoded.frames[0].endSample);
    EXPECT_EQ(got[0].end, ends[0]);
    EXPECT_EQ(got[0].preambleBits, 14U);
    EXPECT_EQ(BytesOf(got[0]), (std::vector<std::uint8_t>{0x03, 0x3F, 0x9D, 0xA1}));
    // Four bytes were sent, but Data() leaves out the checksum: 0x03 ^ 0x3F ^ 0x9D = 0xA1.
    EXPECT_EQ(got[0].Data().size(), 3U);
    EXPECT_EQ(got[0].checksum, ChecksumVerdict::Ok);
    EXPECT_TRUE(got[0].WellFormed());
    EXPECT_TRUE(got[0].Faults().empty());
    EXPECT_LT(got[0].end, endOfFirst);

    EXPECT_EQ(got[1].number, 1U);
    // The mark lies between one packet's end and the next one's start, so the spans don't overlap
    // although the packets are sent back to back.
    EXPECT_GT(got[1].start, endOfFirst);
    EXPECT_EQ(got[1].end, ends[1]);
    EXPECT_EQ(got[1].preambleBits, 16U);
    EXPECT_EQ(BytesOf(got[1]), (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF}));
}

TEST(PacketAssembler, BadChecksumKeepsTheByteReceivedAndTheOneExpected) {
    const std::vector<Packet> got =
        AssembleDecoded(DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x53}));
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(BytesOf(got[0]), (std::vector<std::uint8_t>{0x37, 0x74, 0x53}));
    EXPECT_EQ(got[0].checksum, ChecksumVerdict::Bad);
    // 0x37 ^ 0x74 = 0x43, while 0x53 was sent. The received byte stays in Bytes() and the fault
    // points at its index, 2.
    EXPECT_EQ(got[0].expectedChecksum, 0x43);
    EXPECT_FALSE(got[0].WellFormed());
    EXPECT_EQ(FaultsOf(got[0]), (std::vector<FaultAt>{{FaultType::Checksum, 2}}));
}

TEST(PacketAssembler, ShortPreambleIsAFaultOfThePreamble) {
    const std::vector<Packet> got =
        AssembleDecoded(DccSignal(1'000'000).Packet(9, {0x02, 0x90, 0x92}));
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].preambleBits, 9U);
    EXPECT_TRUE(got[0].preambleShort);
    EXPECT_FALSE(got[0].WellFormed());  // too short for a decoder to take
    // 0x02 ^ 0x90 = 0x92, so the checksum holds and the nine-bit preamble is the sole fault.
    EXPECT_EQ(FaultsOf(got[0]), (std::vector<FaultAt>{{FaultType::ShortPreamble, -1}}));
}

// A one half-bit of 66 us is read, with a marker, outside the default window.
TEST(PacketAssembler, OffProfileHalfBitsFallInThePreambleOrTheirByte) {
    DccSignal signal(1'000'000);
    // The pair 66, 58 is a single one bit, so the preamble still has 6 + 1 + 7 = 14 ones.
    signal.Ones(6).Halves({66, 58}).Ones(7);  // preamble, one half off
    signal.Zero().Byte(0x02).Zero();
    // Four halves make two one bits, then come 0, 1 and four zeros: 1101 0000. The long half
    // belongs to byte 1, and 0x02 ^ 0xD0 = 0xD2 keeps the checksum right.
    signal.Halves({58, 58, 60, 66}).Bit(false).Bit(true).Zeros(4);  // 0xD0, off in its 2nd bit
    signal.Zero().Byte(0xD2).One();
    const std::vector<Packet> got = AssembleDecoded(signal);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(BytesOf(got[0]), (std::vector<std::uint8_t>{0x02, 0xD0, 0xD2}));
    EXPECT_EQ(FaultsOf(got[0]),
              (std::vector<FaultAt>{{FaultType::OutOfProfile, -1}, {FaultType::OutOfProfile, 1}}));
}

TEST(PacketAssembler, PacketBrokenMidByteKeepsItsBytesAndTheNextOneStandsAlone) {
    DccSignal signal(1'000'000);
    signal.Ones(14).Zero().Byte(0x03).Zero().Byte(0x3F).Zero().Ones(3).Half(30);  // breaks
    signal.Packet(14, {0xFF, 0x00, 0xFF});
    const std::vector<Packet> got = AssembleDecoded(signal);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_TRUE(got[0].broken);
    // The packet breaks before its checksum, so the verdict is Missing and Data() holds back
    // nothing: both bytes count as data.
    EXPECT_EQ(got[0].checksum, ChecksumVerdict::Missing);
    EXPECT_EQ(BytesOf(got[0]), (std::vector<std::uint8_t>{0x03, 0x3F}));
    EXPECT_EQ(got[0].Data().size(), 2U);
    // Byte 2 is the third byte, three bits of which had arrived. It is named in the fault but not
    // kept in Bytes().
    EXPECT_EQ(FaultsOf(got[0]), (std::vector<FaultAt>{{FaultType::Error, 2}}));
    // With no end marker to close it, a broken packet ends at the sample of its error.
    EXPECT_EQ(got[0].end, got[0].Faults()[0].sample);
    EXPECT_LT(got[0].end, got[1].start);
    // The broken packet used up number 0.
    EXPECT_EQ(got[1].number, 1U);
    EXPECT_TRUE(got[1].WellFormed());
}

TEST(PacketAssembler, PacketCutOffByTheEndOfTheRunIsBroken) {
    DccSignal signal(1'000'000);
    // The run stops four bits into the second packet's second byte. Those bits are dropped and
    // 0x02 is kept.
    signal.Packet(14, {0x02, 0x90, 0x92}).Ones(14).Zero().Byte(0x02).Zero().Ones(4);
    const std::vector<Packet> got = AssembleDecoded(signal);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_TRUE(got[0].WellFormed());
    EXPECT_TRUE(got[1].broken);
    EXPECT_EQ(BytesOf(got[1]), (std::vector<std::uint8_t>{0x02}));
}

// Items as the plug-in numbers them, for cases no signal needs to show.
packets::FrameItem FrameOf(FrameKind::Kind kind, U64 start, U64 end, U64 value) {
    return {kind, start, end, value, false};
}

// Twenty markers at samples 110 to 300 arrive before the preamble frame spanning 50 to 310, so
// they must be held until their packet is known. The data bytes then overrun the byte store.
TEST(PacketAssembler, KeepsABoundedNumberOfBytesAndFaultsAndCountsTheRest) {
    PacketAssembler assembler;
    U64 sample = 100;
    for (int i = 0; i < 20; ++i) {  // markers of a long preamble, held before its frame
        EXPECT_EQ(assembler.AddMarker({OutOfProfileMarker, sample += 10}), nullptr);
    }
    EXPECT_EQ(assembler.AddFrame(FrameOf(FrameKind::Preamble, 50, sample + 10, 30)), nullptr);
    for (std::size_t i = 0; i < Packet::MaxBytes + 8; ++i) {
        assembler.AddFrame(FrameOf(FrameKind::Data, sample, sample + 900, i & 0xFF));
        sample += 1000;
    }
    assembler.AddFrame(FrameOf(FrameKind::Checksum, sample, sample + 900, 0));
    const Packet* packet = assembler.AddMarker({PacketEndMarker, sample + 950});
    ASSERT_NE(packet, nullptr);
    // The count covers what was received, MaxBytes + 8 data bytes and a checksum, while Bytes()
    // stops at MaxBytes. Code that walks the bytes must go by the size of Bytes().
    EXPECT_EQ(packet->byteCount, Packet::MaxBytes + 9);
    EXPECT_EQ(packet->Bytes().size(), Packet::MaxBytes);
    EXPECT_EQ(packet->Data().size(), Packet::MaxBytes);  // the checksum byte is among the lost
    EXPECT_FALSE(packet->WellFormed());
    EXPECT_EQ(packet->faultCount, Packet::MaxFaults);
    EXPECT_EQ(packet->faultCount + packet->faultsNotKept, 20U);
}

TEST(PacketAssembler, MarkersBeforeThePreambleBelongToNoPacket) {
    PacketAssembler assembler;
    // All three markers arrive before the preamble frame, so position decides, not arrival.
    // Samples 10 and 20 lie before its start at 100 and are dropped; 120 lies inside and is kept.
    assembler.AddMarker({OutOfProfileMarker, 10});
    assembler.AddMarker({ErrorMarker, 20});
    assembler.AddMarker({OutOfProfileMarker, 120});
    assembler.AddFrame(FrameOf(FrameKind::Preamble, 100, 1500, 12));
    assembler.AddFrame(FrameOf(FrameKind::Data, 1700, 2600, 0xFF));
    assembler.AddFrame(FrameOf(FrameKind::Checksum, 2700, 3600, 0xFF));
    assembler.AddMarker({StartBitMarker, 3650});  // not a fault
    const Packet* packet = assembler.AddMarker({PacketEndMarker, 3700});
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(FaultsOf(*packet), (std::vector<FaultAt>{{FaultType::OutOfProfile, -1}}));
    EXPECT_EQ(packet->Faults()[0].sample, 120U);
    // The end marker already closed the packet and handed it back, so nothing is left to finish.
    EXPECT_EQ(assembler.Finish(), nullptr);
}

TEST(Fault, MeasurementsAndLimitStayInTheirRoom) {
    packets::Fault fault;
    for (int i = 0; i < 6; ++i) fault.AddMicroseconds(50.0 + i);
    EXPECT_EQ(fault.Microseconds().size(), packets::Fault::MaxMeasurements);
    // Index 3 holds the fourth value offered, so the earliest measurements are kept in order and
    // later ones can't push them out.
    EXPECT_DOUBLE_EQ(fault.Microseconds()[3], 53.0);
    fault.SetLimit("55-61 us");
    EXPECT_EQ(fault.Limit(), "55-61 us");
    // Text that is too long is cut to one character below the capacity, not refused.
    fault.SetLimit(std::string(100, 'x'));
    EXPECT_EQ(fault.Limit().size(), packets::Fault::LimitCapacity - 1);
    EXPECT_EQ(packets::FaultTypeWord(FaultType::ShortPreamble), "short-preamble");
    EXPECT_EQ(packets::FaultTypeWord(FaultType::LeadIn), "lead-in");
}

}  // namespace
