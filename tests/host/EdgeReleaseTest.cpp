// Captures that free their edges once the one run reading them has moved
// past: the run decodes exactly as over a capture that keeps them, while the
// capture still grows; afterwards a freed edge, or a second run, is a clear
// error rather than a read of freed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "hostside/Capture.h"
#include "hostside/HostError.h"
#include "support/PluginHarness.h"

namespace {

using hostside::Capture;

constexpr U32 Rate = 1'000'000;
// The capture stores edges in blocks of 65536; these packets span several.
constexpr int Packets = 4'000;

DccSignal ManyPackets(int packets = Packets) {
    DccSignal signal(Rate);
    for (int i = 0; i < packets; ++i) {
        const U8 address = static_cast<U8>(i & 0x7F);
        const U8 command = static_cast<U8>(0x40 | (i % 61));
        // Every seventh packet has a wrong checksum, so errors cross blocks too.
        const U8 check = static_cast<U8>((address ^ command) ^ (i % 7 == 0 ? 1 : 0));
        signal.Packet(14 + i % 5, {address, command, check});
    }
    return signal;
}

// Appends the edges in uneven batches while the run reads, then completes.
void Feed(Capture& capture, const std::vector<U64>& edges) {
    std::size_t at = 0;
    for (std::size_t batch = 1; at < edges.size(); batch = batch * 3 % 50'000 + 1) {
        const std::size_t now = std::min(batch, edges.size() - at);
        capture.AppendEdges(edges.data() + at, now);
        at += now;
    }
    capture.ExtendTo(edges.back() + 1);
    capture.Complete();
}

// A run started over a capture that frees its edges once read, before any
// edge is in it.
std::unique_ptr<hostside::AnalyzerSession> StartRunFreeingEdges(
    const std::shared_ptr<Capture>& capture) {
    capture->ReleaseEdgesOnceRead();
    auto session = NewSession();
    ConfigureSession(*session, false);
    session->SetSampleRate(Rate);
    session->AttachCapture(DataChannel(), capture);
    session->Start();
    return session;
}

TEST(EdgeRelease, DecodesAsAKeptCaptureAndFreedEdgesErrorClearly) {
    const DccSignal signal = ManyPackets();
    const std::vector<U64>& edges = signal.Edges();
    ASSERT_GT(edges.size(), 3u * 65536) << "the signal must span several edge blocks";
    const DecodeResult kept = Decode(signal);

    auto capture = std::make_shared<Capture>(Rate, BitHigh);
    auto session = StartRunFreeingEdges(capture);
    // Another thread reads edges while the run frees them: each read gives
    // the stored edge or a HostError, never freed memory.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (U64 i = 0; !done.load(); i = (i + 4099) % edges.size()) {
            if (i >= capture->EdgeCount()) continue;
            try {
                ASSERT_EQ(capture->Edge(i), edges[i]);
            } catch (const hostside::HostError&) {
            }
        }
    });
    Feed(*capture, edges);
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(60)));
    done = true;
    reader.join();
    const DecodeResult released = Collect(std::move(session));
    EXPECT_EQ(released.Events(), kept.Events());

    // What the run moved past is gone, and saying so names what to do.
    try {
        capture->Edge(0);
        ADD_FAILURE() << "a freed edge was read";
    } catch (const hostside::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("freed"), std::string::npos) << error.what();
    }
    // Counts, length, levels and the edges of the block in use stay.
    EXPECT_EQ(capture->EdgeCount(), edges.size());
    EXPECT_EQ(capture->TotalSamples(), edges.back() + 1);
    EXPECT_EQ(capture->LevelAtEnd(), edges.size() % 2 ? BitLow : BitHigh);
    EXPECT_EQ(capture->Edge(edges.size() - 1), edges.back());
}

// The edges are gone after one run: a second run over the capture fails with
// a message, on the same session and on another one.
TEST(EdgeRelease, ASecondRunFailsWithAMessage) {
    const DccSignal signal = ManyPackets();
    auto capture = std::make_shared<Capture>(Rate, BitHigh);
    capture->ReleaseEdgesOnceRead();
    Feed(*capture, signal.Edges());
    DecodeResult first = Decode(capture);
    EXPECT_EQ(first.frames.size(), static_cast<std::size_t>(Packets) * 4);

    for (bool sameSession : {true, false}) {
        std::unique_ptr<hostside::AnalyzerSession> session =
            sameSession ? std::move(first.session) : NewSession();
        if (!sameSession) ConfigureSession(*session, false);
        session->SetSampleRate(Rate);
        session->AttachCapture(DataChannel(), capture);
        session->Start();
        ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(60)));
        const std::string failure = session->WorkerFailure();
        EXPECT_NE(failure.find("no other run can read it"), std::string::npos)
            << (sameSession ? "same session: " : "new session: ") << failure;
        EXPECT_EQ(session->FrameCount(), 0u);
        session->Stop();
    }
}

// A writer faster than the run waits for it: it is never more than the room
// it asks for (and the block the run is in) ahead of what the run has read,
// and the run decodes exactly as without the waits.
TEST(EdgeRelease, AWriterThatWaitsForRoomStaysCloseBehindTheRun) {
    const DccSignal signal = ManyPackets(4 * Packets);
    const std::vector<U64>& edges = signal.Edges();
    constexpr U64 Room = 2 * 65536;
    ASSERT_GT(edges.size(), 3 * Room);
    const DecodeResult kept = Decode(signal);

    auto capture = std::make_shared<Capture>(Rate, BitHigh);
    auto session = StartRunFreeingEdges(capture);
    U64 farthestAhead = 0;
    for (std::size_t at = 0; at < edges.size(); at += 4000) {
        // Only a hang would use up this patience.
        ASSERT_TRUE(capture->WaitForRoom(Room, std::chrono::seconds(60)));
        const U64 read = static_cast<U64>(
            std::upper_bound(edges.begin(), edges.end(), session->Progress()) - edges.begin());
        farthestAhead = std::max(farthestAhead, capture->EdgeCount() - read);
        capture->AppendEdges(edges.data() + at, std::min<std::size_t>(4000, edges.size() - at));
    }
    capture->ExtendTo(edges.back() + 1);
    capture->Complete();
    ASSERT_TRUE(session->WaitUntilIdle(std::chrono::seconds(60)));
    EXPECT_LE(farthestAhead, Room + 65536 + 4000);
    EXPECT_EQ(Collect(std::move(session)).Events(), kept.Events());
}

// Nobody to wait for: a capture that keeps its edges, or is complete, has
// room at once; one whose run never reads gives up after the patience.
TEST(EdgeRelease, WaitingForRoomEndsWithoutARun) {
    std::vector<U64> edges(200'000);
    for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = i + 1;
    for (const bool release : {false, true}) {
        auto capture = std::make_shared<Capture>(Rate, BitHigh);
        if (release) capture->ReleaseEdgesOnceRead();
        capture->AppendEdges(edges.data(), edges.size());
        EXPECT_EQ(capture->WaitForRoom(1000, std::chrono::milliseconds(20)), !release)
            << (release ? "released" : "kept");
        capture->Complete();
        EXPECT_TRUE(capture->WaitForRoom(1000, std::chrono::milliseconds(20)));
    }
}

}  // namespace
