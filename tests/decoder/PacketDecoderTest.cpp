// The packet state machine on its own: half-bit widths fed straight to it,
// with no plug-in library, host cursor or worker thread, and the frames and
// markers it hands its output compared in order. The signals are at 1 MHz,
// so a width in microseconds is that many samples.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decoder/PacketDecoder.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"

namespace {

class Recorder final : public decoder::DecoderOutput {
public:
    void AddFrame(const Frame& frame) override {
        events.push_back(Event::OfFrame(FrameView::Of(frame)));
    }
    void AddMarker(U64 sample, MarkerType type) override {
        events.push_back(Event::OfMarker(sample, type));
    }
    // Frames and markers share one list, so a test also pins the order between the two kinds: an
    // ErrorMarker has to come before the flagged frame it belongs to.
    std::vector<Event> events;
};

// Every half-bit of the signal, from sample 0 to its first edge and from each
// edge to the next, as the plug-in's run measures them.
std::vector<Event> Feed(const DccSignal& signal, bool strict) {
    const decoder::DecoderLimits limits = decoder::BuildDecoderLimits(signal.SampleRate());
    Recorder recorder;
    U32 state = 4;  // whatever a previous run left: the decoder starts from its first state
    decoder::PacketDecoder packets(recorder, strict ? limits.strict : limits.standard, limits.fixed,
                                   state);
    // Each half-bit goes in as its opening edge and its width. Samples after the last edge are not
    // fed, so a signal has to close its last half-bit with an edge for the decoder to see it.
    U64 opening = 0;
    for (U64 edge : signal.Edges()) {
        packets.OnHalfBit(opening, edge - opening);
        opening = edge;
    }
    return recorder.events;
}

// A frame starts one sample after its opening edge and ends on its closing edge, so neighbours
// share no sample: 14 one bits of 116 samples from 0 give 1 to 1624. The value is the number of
// bits counted.
Event Preamble(U64 start, U64 end, U64 bits, U8 flags = 0) {
    return Event::OfFrame({start, end, bits, FrameKind::Preamble, flags});
}
Event Data(U64 start, U64 end, U64 value) {
    return Event::OfFrame({start, end, value, FrameKind::Data, 0});
}
// For a matching checksum the value is the byte itself. For a wrong one the low byte is what was
// received and the high byte the XOR of the bytes before it: 0x03 ^ 0x3F = 0x3C against 0x3D gives
// 0x3C3D.
Event Checksum(U64 start, U64 end, U64 value, U8 flags = 0) {
    return Event::OfFrame({start, end, value, FrameKind::Checksum, flags});
}
Event Marker(U64 sample, MarkerType type) {
    return Event::OfMarker(sample, type);
}

struct Row {
    const char* name;
    bool strict;
    std::function<void(DccSignal&)> build;
    std::vector<Event> expected;
};

TEST(PacketDecoder, FedWidthsGivesTheFramesAndMarkersOfEachSignal) {
    const std::vector<Row> rows{
        {"two packets, the second with a wrong checksum",
         false,
         [](DccSignal& s) {
             // The end bit of the first packet, samples 6016 to 6132, is not counted in the second
             // preamble, which starts at 6133 and still has 14 bits.
             s.Packet(14, {0x37, 0x74, 0x43}).Packet(14, {0x03, 0x3F, 0x3D});
         },
         {Preamble(1, 1624, 14), Marker(1724, StartBitMarker), Data(1825, 3004, 0x37),
          Marker(3104, StartBitMarker), Data(3205, 4468, 0x74), Marker(4568, StartBitMarker),
          Checksum(4669, 6016, 0x43), Marker(6074, PacketEndMarker), Preamble(6133, 7756, 14),
          Marker(7856, StartBitMarker), Data(7957, 9388, 0x03), Marker(9488, StartBitMarker),
          Data(9589, 10684, 0x3F), Marker(10784, StartBitMarker), Marker(11474, ErrorMarker),
          Checksum(10885, 12064, 0x3C3D, FrameErrorFlag), Marker(12122, PacketEndMarker)}},
        {"a 10-bit preamble, standard profile",
         false,
         [](DccSignal& s) { s.Packet(10, {0x00}); },
         {Preamble(1, 1160, 10), Marker(1260, StartBitMarker), Checksum(1361, 2960, 0x00),
          Marker(3018, PacketEndMarker)}},
        {"a 10-bit preamble is too short for strict timing",
         true,
         [](DccSignal& s) { s.Packet(10, {0x00}); },
         {Marker(580, ErrorMarker), Preamble(1, 1160, 10, FrameErrorFlag),
          Marker(1260, StartBitMarker), Checksum(1361, 2960, 0x00), Marker(3018, PacketEndMarker)}},
        {"a 5-bit preamble is none: the byte 0xFF after it becomes an 8-bit one",
         false,
         [](DccSignal& s) { s.Ones(5).Zero().Byte(0xFF).Zero().Byte(0x00).One(); },
         {Marker(1244, ErrorMarker), Preamble(781, 1708, 8, FrameErrorFlag),
          Marker(1808, StartBitMarker), Checksum(1909, 3508, 0x00), Marker(3566, PacketEndMarker)}},
        {"a capture that starts inside a preamble, 25 one half-bits",
         true,
         [](DccSignal& s) { s.Half(58).Ones(12).Zero().Byte(0x00).One(); },
         {Marker(725, ErrorMarker), Preamble(1, 1450, 12, FrameErrorFlag),
          Marker(1550, StartBitMarker), Checksum(1651, 3250, 0x00), Marker(3308, PacketEndMarker)}},
        {"a width no window takes, inside a byte: what was emitted stays",
         false,
         [](DccSignal& s) {
             // The second byte opens at 3204 and its first half-bit of 58 passes; the 30 after it
             // opens at 3262, where the error marker goes. The unfinished byte gives no frame.
             s.Ones(14).Zero().Byte(0x37).Zero().Halves({58, 30});
         },
         {Preamble(1, 1624, 14), Marker(1724, StartBitMarker), Data(1825, 3004, 0x37),
          Marker(3104, StartBitMarker), Marker(3262, ErrorMarker)}},
        {"a one half-bit completing the start bit, and no preamble begun by it",
         false,
         [](DccSignal& s) {
             // The 58 that opens at 1724 spoils the zero bit begun by the 100. Were it counted
             // into the next preamble, that would start at 1725; the expected frame starts at
             // 1783, with the seven whole bits.
             s.Ones(14).Halves({100, 58}).Ones(7).Zero();
         },
         {Preamble(1, 1624, 14), Marker(1724, ErrorMarker), Marker(2188, ErrorMarker),
          Preamble(1783, 2594, 7, FrameErrorFlag), Marker(2694, StartBitMarker)}},
        {"a zero bit stretched to 14000 us is read, with a timing marker",
         false,
         [](DccSignal& s) {
             s.Ones(14).Zero().Halves({7000, 7000}).Zeros(7).One();
         },
         {Preamble(1, 1624, 14), Marker(1724, StartBitMarker), Marker(8824, BitTimingMarker),
          Checksum(1825, 17224, 0x00), Marker(17282, PacketEndMarker)}},
        {"a one bit of 52 and 63 us is rejected",
         false,
         [](DccSignal& s) {
             // Each half passes as a one on its own; it is the pair, 11 us apart, that fails. The
             // byte is given up there, so the four ones after it give nothing.
             s.Ones(14).Zero().Halves({52, 63}).Ones(4);
         },
         {Preamble(1, 1624, 14), Marker(1724, StartBitMarker), Marker(1876, BitTimingMarker)}},
        {"a one bit of 52 and 63 us, strict: both halves out of profile too",
         true,
         [](DccSignal& s) {
             // Events come in the order the decoder raises them, not by sample: the second half is
             // marked at its middle, 1876 + 31 = 1907, before the finished bit is judged and
             // marked back at 1876.
             s.Ones(14).Zero().Halves({52, 63}).Ones(4);
         },
         {Preamble(1, 1624, 14), Marker(1724, StartBitMarker), Marker(1850, OutOfProfileMarker),
          Marker(1907, OutOfProfileMarker), Marker(1876, BitTimingMarker)}},
        {"noise before a preamble: only a relaxed width is marked",
         false,
         [](DccSignal& s) {
             // The 48 opens at 20, so its marker lies at 20 + 48 / 2 = 44.
             s.Halves({20, 48, 20, 75});
         },
         {Marker(44, OutOfProfileMarker)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DccSignal signal(1'000'000);
        row.build(signal);
        EXPECT_EQ(Feed(signal, row.strict), row.expected);
    }
}

// The decoder keeps its state where it is told, as the analyzer's member.
TEST(PacketDecoder, StateIsKeptWhereItIsToldFromTheFirstStateOn) {
    const decoder::DecoderLimits limits = decoder::BuildDecoderLimits(1'000'000);
    Recorder recorder;
    // A state other than the first, so the check below proves that the constructor resets it
    // before any half-bit arrives.
    U32 state = 3;
    decoder::PacketDecoder packets(recorder, limits.standard, limits.fixed, state);
    EXPECT_EQ(state, 0u);
    const std::vector<std::pair<U64, U32>> steps{
        {58, 1},  {58, 1},  // one half-bits: counting a preamble
        {100, 0},           // a zero after one bit: too few for a preamble
        {58, 1},            // counting again
        {30, 0},            // no window takes it: back to the search
    };
    U64 opening = 0;
    for (const auto& [width, after] : steps) {
        packets.OnHalfBit(opening, width);
        opening += width;
        EXPECT_EQ(state, after) << "after a half-bit of " << width;
    }
    // No step gets as far as a preamble, so even the width of 30 passes without an error marker;
    // inside a byte the same width raises one.
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
