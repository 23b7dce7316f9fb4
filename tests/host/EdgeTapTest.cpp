// A tap between a capture's writer and its stored edges: it sees every edge
// in order before the run's cursor does (and frees it), what it returns is
// what the plug-in decodes, and edges stored before it was set go through it
// too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hostside/Capture.h"
#include "hostside/EdgeTap.h"
#include "hostside/HostError.h"
#include "support/PluginHarness.h"

namespace {

using hostside::Capture;
using hostside::EdgeBatch;

// Puts a recording filter on a capture and compares what the filter was handed, what the capture
// counts and what the plug-in decodes. The filter keeps its newest edge back, so the capture has
// to collect that edge through Reach or Finish for the decode to be whole. A capture takes one
// tap, set before a run has read it; edges already stored are passed through when the tap is set.
constexpr U32 Rate = 1'000'000;

// Records what it sees; drops the edges in [dropFrom, dropTo]; holds the
// newest edge back until Reach or Finish, as a filter may.
class RecordingTap : public hostside::EdgeTap {
public:
    // The default range of 0 to 0 drops nothing, because a capture refuses an edge at sample 0.
    RecordingTap(U64 from = 0, U64 to = 0) : dropFrom(from), dropTo(to) {}

    EdgeBatch Pass(const U64* edges, U64 count) override {
        // The returned batch points into this vector, so it holds good only until the next Pass,
        // Reach or Finish.
        out.clear();
        for (U64 i = 0; i < count; ++i) {
            seen.push_back(edges[i]);
            if (edges[i] >= dropFrom && edges[i] <= dropTo) continue;
            // Given 5, 9 and 12, a first call returns 5 and 9 and holds 12; the next kept edge
            // pushes 12 out ahead of itself, so the order stays. A dropped edge skips this step
            // and leaves the held one waiting.
            if (holding) out.push_back(held);
            held = edges[i];
            holding = true;
        }
        return {out.data(), out.size()};
    }
    EdgeBatch Reach(U64 total) override {
        ++reaches;
        lastTotal = total;
        return Release();
    }
    EdgeBatch Finish(U64 total) override {
        ++finishes;
        lastTotal = total;
        return Release();
    }

    std::vector<U64> seen;
    int reaches = 0;
    int finishes = 0;
    U64 lastTotal = 0;

private:
    // Hands the held edge out once: with holding cleared, a second call returns an empty batch
    // until Pass has kept another edge.
    EdgeBatch Release() {
        out.clear();
        if (holding) out.push_back(held);
        holding = false;
        return {out.data(), out.size()};
    }
    U64 dropFrom, dropTo;
    std::vector<U64> out;
    bool holding = false;
    U64 held = 0;
};

DccSignal ThreePackets() {
    DccSignal signal(Rate);
    signal.Packet(14, {0x03, 0x90, 0x93}).Packet(14, {0x05, 0x90, 0x95});
    return std::move(signal.Packet(14, {0x07, 0x90, 0x97}));
}

TEST(EdgeTap, SeesEveryEdgeInOrderWhileTheRunFreesThem) {
    const DccSignal signal = ThreePackets();
    const std::vector<U64>& edges = signal.Edges();
    auto capture = std::make_shared<Capture>(Rate, BitHigh);
    capture->ReleaseEdgesOnceRead();
    auto tap = std::make_shared<RecordingTap>();
    capture->SetEdgeTap(tap);
    auto session = NewSession();
    ConfigureSession(*session, false);
    session->SetSampleRate(Rate);
    session->AttachCapture(DataChannel(), capture);
    session->Start();
    std::thread writer([&] {
        for (std::size_t at = 0; at < edges.size(); at += 7) {
            const std::size_t n = std::min<std::size_t>(7, edges.size() - at);
            capture->AppendEdges(edges.data() + at, n);
            capture->ExtendTo(edges[at + n - 1] + 1);
        }
        capture->Complete();
    });
    writer.join();
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(20)));
    const DecodeResult result = Collect(std::move(session));
    // The run frees stored edges as it goes, so the tap's own record is what can be compared
    // whole.
    EXPECT_EQ(tap->seen, edges);
    EXPECT_EQ(tap->finishes, 1);
    EXPECT_EQ(capture->EdgeCount(), edges.size());
    EXPECT_EQ(result.FrameViews(), Decode(signal).FrameViews());
}

TEST(EdgeTap, EdgesStoredBeforeTheTapGoThroughItAndWhatItDropsIsNeverDecoded) {
    const DccSignal signal = ThreePackets();
    U64 secondStart = 0, secondEnd = 0;
    {
        DccSignal first(Rate);
        first.Packet(14, {0x03, 0x90, 0x93});
        // The extra 1 keeps an edge at the first packet's end outside the dropped range. These two
        // packets match the first two of the full signal, so the positions carry over.
        secondStart = first.Here() + 1;
        first.Packet(14, {0x05, 0x90, 0x95});
        secondEnd = first.Here();
    }
    auto capture = signal.ToCapture();  // complete, every edge stored
    auto tap = std::make_shared<RecordingTap>(secondStart, secondEnd);
    capture->SetEdgeTap(tap);
    EXPECT_EQ(tap->seen, signal.Edges());
    EXPECT_EQ(tap->finishes, 1);
    EXPECT_TRUE(capture->IsComplete());
    const DecodeResult result = Decode(capture);
    U64 checksums = 0;
    // Kind 2 is counted as the checksum frame: three packets less the dropped one leave 2.
    for (const FrameView& frame : result.FrameViews()) checksums += frame.kind == 2 ? 1 : 0;
    EXPECT_EQ(checksums, 2u);  // the middle packet's edges never reached the plug-in
}

TEST(EdgeTap, OneTapOnlyAndNoneOnceARunHasRead) {
    auto capture = ThreePackets().ToCapture();
    capture->SetEdgeTap(std::make_shared<RecordingTap>());
    EXPECT_THROW(capture->SetEdgeTap(std::make_shared<RecordingTap>()), hostside::HostError);

    // This capture has no tap yet, so the refusal can come only from the run that has read it.
    auto read = ThreePackets().ToCapture();
    const DecodeResult result = Decode(read);
    try {
        read->SetEdgeTap(std::make_shared<RecordingTap>());
        FAIL() << "a tap was set after a run read the capture";
    } catch (const hostside::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("before the run starts"), std::string::npos);
    }
}

}  // namespace
