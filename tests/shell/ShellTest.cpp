// The analyzer object and the library's entry points, as the host meets them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "shell/Railsnoop.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"

namespace {

TEST(EntryPoints, ExportedAndMemberNamesAgree) {
    auto session = NewSession();
    const char* member = session->Plugin().GetAnalyzerName();
    EXPECT_STREQ(member, "DCC");
    EXPECT_STREQ(Plugin().AnalyzerName(), "DCC");
    EXPECT_STREQ(GetAnalyzerName(), member);
    EXPECT_EQ(session->Name(), "DCC");
}

TEST(EntryPoints, FixedAnswersToTheHost) {
    auto session = NewSession();
    EXPECT_EQ(session->MinimumSampleRateHz(), 1'000'000u);
    EXPECT_FALSE(session->NeedsRerun());
}

// Called straight, not through the loader, so that a guard in the host face
// cannot hide a plug-in that dereferences the pointer.
TEST(EntryPoints, DestroyAnalyzerIgnoresNull) {
    DestroyAnalyzer(nullptr);
    Analyzer* analyzer = CreateAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_STREQ(analyzer->GetAnalyzerName(), "DCC");
    DestroyAnalyzer(analyzer);
}

// Each run registers a fresh results object: a second run over the same
// capture shows that run's frames once, not appended to the first run's.
TEST(WorkerRun, SecondRunReplacesTheResults) {
    DecodeResult first = Decode(DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}));
    ASSERT_EQ(first.frames.size(), 4u);
    const std::vector<FrameView> firstFrames = first.FrameViews();
    const std::size_t firstMarkers = first.markers.size();

    first.session->Start();
    ASSERT_TRUE(first.session->WaitUntilIdle(std::chrono::seconds(60)));
    DecodeResult second = Collect(std::move(first.session));
    EXPECT_EQ(second.FrameViews(), firstFrames);
    EXPECT_EQ(second.markers.size(), firstMarkers);
}

// The bubbles of a run belong to the channel chosen in the settings.
TEST(WorkerRun, MarkersGoOnTheDataChannel) {
    DecodeResult result = Decode(DccSignal(1'000'000).Packet(14, {0x01, 0x02}));
    ASSERT_FALSE(result.markers.empty());
    for (const hostside::Marker& marker : result.markers) EXPECT_EQ(marker.channel, DataChannel());
}

// The destructor stops the worker before it releases what the run uses:
// destroying an analyzer whose run waits for more edges, or one still busy
// with a long capture, must neither crash nor hang.
TEST(WorkerRun, DestroyWhileTheRunWaitsOrWorks) {
    std::weak_ptr<hostside::Capture> waitedOn;
    {
        auto session = NewSession();
        ConfigureSession(*session, false);
        auto capture = std::make_shared<hostside::Capture>(1'000'000, BitHigh);
        DccSignal start(1'000'000);
        start.Packet(14, {0x01, 0x01});
        capture->AppendEdges(start.Edges().data(), start.Edges().size());
        session->SetSampleRate(1'000'000);
        session->AttachCapture(DataChannel(), capture);
        waitedOn = capture;
        capture.reset();
        session->Start();
        // The run has decoded the packet and now waits for edges that never come.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (session->FrameCount() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(session->FrameCount(), 3u);  // preamble, data byte, checksum
        EXPECT_TRUE(session->IsRunning());
        EXPECT_FALSE(session->WaitUntilIdle(std::chrono::milliseconds(0)));
    }
    EXPECT_TRUE(waitedOn.expired()) << "the analyzer and its run let go of the capture";

    std::weak_ptr<hostside::Capture> decoded;
    {
        DccSignal longSignal(1'000'000);
        for (int i = 0; i < 20'000; ++i) longSignal.Packet(14, {0x03, 0x3F, 0x3C});
        auto session = NewSession();
        ConfigureSession(*session, false);
        session->SetSampleRate(1'000'000);
        std::shared_ptr<hostside::Capture> capture = longSignal.ToCapture();
        decoded = capture;
        session->AttachCapture(DataChannel(), std::move(capture));
        session->Start();
        EXPECT_TRUE(session->IsRunning());
    }
    EXPECT_TRUE(decoded.expired()) << "the analyzer and its run let go of the capture";
}

}  // namespace
