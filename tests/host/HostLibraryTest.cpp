// The analyzer library's run machinery, driven through the host face with a
// small analyzer of this file's own (no plug-in): the cursor over growing and
// complete captures, stopping runs that wait and runs that are busy, tearing
// an analyzer down mid-run, the results store under a concurrent reader, the
// text and export plumbing, the settings records and the plug-in loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/Analyzer.h"
#include "analyzer/AnalyzerHelpers.h"
#include "analyzer/AnalyzerResults.h"
#include "analyzer/AnalyzerSettings.h"
#include "analyzer/SimpleArchive.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"
#include "hostside/HostError.h"
#include "hostside/PluginLibrary.h"
#include "hostside/ResultsBatch.h"
#include "support/ProgramRun.h"

using hostside::AnalyzerSession;
using hostside::Capture;
using hostside::HostError;

namespace {

using namespace std::chrono_literals;

// Guards against a hang only; nothing here is timed.
constexpr auto HangGuard = 60s;

// Runs an edge-walking analyzer through a session and checks what the host can read back. A
// typical test attaches a capture, starts the run and waits for progress or idleness, while the
// worker adds one frame per edge and publishes by committing. Frames carry the edge's index and
// position, so lost, repeated, torn or reordered results show up as plain mismatches. Static
// counters record unwinding and destruction, which lets tests read them after the analyzer is
// gone.
constexpr MarkerType StartMarker = 1;
constexpr MarkerType EdgeMarker = 2;

class WalkSettings : public AnalyzerSettings {
public:
    // The check box keeps its own default of off although markEdges starts true; the two meet only
    // in ApplyInterfaceValues. A test that applies settings without ticking the box therefore
    // turns edge markers off.
    WalkSettings() {
        channelControl->SetTitleAndTooltip("Line", "The line to walk");
        channelControl->SetChannel(channel);
        boxControl->SetTitleAndTooltip(nullptr, "Mark every edge");
        boxControl->SetCheckBoxText("Edge markers");
        // The base receives plain pointers. The unique_ptr members below keep ownership, so the
        // controls last as long as these settings.
        AddInterface(channelControl.get());
        AddInterface(boxControl.get());
        // Extensions and options are matched by id, not by order of calls: both extensions with id
        // 0 end up under "Export edges", even though the first is added before that option.
        AddExportExtension(0, "text", "txt");
        AddExportOption(0, "Export edges");
        AddExportExtension(0, "csv", "csv");
        AddExportOption(3, "Other");
        Register();
    }

    bool ApplyInterfaceValues() override {
        channel = channelControl->GetChannel();
        markEdges = boxControl->GetValue();
        Register();
        return true;
    }
    // Reads in the order SaveToText writes. An extraction that fails leaves its member unchanged
    // and consumes nothing.
    void LoadFromText(const char* text) override {
        SimpleArchive archive;
        archive.SetString(text);
        archive >> channel;
        archive >> markEdges;
        Register();
    }
    const char* SaveToText() override {
        SimpleArchive archive;
        archive << channel;
        archive << markEdges;
        // The archive dies on return and its text with it, so the caller gets the copy that
        // SetReturnString keeps.
        return SetReturnString(archive.GetString());
    }

    Channel channel{0, 0, DigitalChannel};
    bool markEdges = true;

private:
    void Register() {
        // Without clearing first, applying or loading settings again would list the channel twice.
        ClearChannels();
        AddChannel(channel, "Line", true);
    }

    std::unique_ptr<AnalyzerSettingInterfaceChannel> channelControl =
        std::make_unique<AnalyzerSettingInterfaceChannel>();
    std::unique_ptr<AnalyzerSettingInterfaceBool> boxControl =
        std::make_unique<AnalyzerSettingInterfaceBool>();
};

class WalkResults : public AnalyzerResults {
public:
    void BuildBubbleText(U64 frameIndex, Channel& channel, DisplayBase base) override {
        char number[128];
        AnalyzerHelpers::GetNumberString(GetFrame(frameIndex).dataValue, base, 8, number, 128);
        ClearResultStrings();
        AddResultString("edge ", number, nullptr, " on ",
                        std::to_string(channel.channelIndex).c_str());
    }
    // One line a frame: its value, read back through the results as an
    // export reads them.
    void WriteExportFile(const char* file, DisplayBase, U32 exportTypeUserId) override {
        exportedTo = file;
        exportType = exportTypeUserId;
        std::ofstream out(file);
        const U64 total = GetNumFrames();
        for (exported = 0; exported < total;) {
            out << GetFrame(exported).dataValue << "\n";
            ++exported;
            if (UpdateExportProgressAndCheckForCancel(exported - 1, total)) break;
        }
    }
    void BuildFrameTableText(U64 frameIndex, DisplayBase) override {
        AddResultString("row ", std::to_string(frameIndex).c_str());
    }
    void BuildPacketTableText(U64 packetId, DisplayBase) override {
        AddResultString("packet ", std::to_string(packetId).c_str());
    }
    void BuildTransactionTableText(U64 transactionId, DisplayBase) override {
        AddResultString("transaction ", std::to_string(transactionId).c_str());
    }

    std::string exportedTo;
    U32 exportType = 99;
    U64 exported = 0;
};

// Sets its flag when destroyed: proves a stopped run unwound its stack.
struct UnwindWitness {
    std::atomic<int>& count;
    ~UnwindWitness() { ++count; }
};

// Walks the edges of its channel forever: one frame (and, if asked, one
// marker) per edge, committing every commitEvery frames.
class Walker : public Analyzer {
public:
    // The settings member is fully built before this body runs, so the base gets a pointer to a
    // finished object.
    Walker() { SetAnalyzerSettings(&settings); }
    ~Walker() override {
        // The worker uses results and settings, which are destroyed before the base destructor
        // runs. The thread has to end here, while they still exist.
        KillThread();
        ++destroyed;
    }

    void WorkerThread() override {
        results = std::make_unique<WalkResults>();  // the previous run's results go
        SetAnalyzerResults(results.get());
        results->AddChannelBubblesWillAppearOn(settings.channel);
        UnwindWitness witness{unwound};
        if (failWith != nullptr) throw std::runtime_error(failWith);
        AnalyzerChannelData* data = GetAnalyzerChannelData(settings.channel);
        results->AddMarker(data->GetSampleNumber(), StartMarker, settings.channel);
        for (U64 index = 0;; ++index) {
            if (index == stopAtFrame) KillThread();  // unwinds at a later edge
            data->AdvanceToNextEdge();
            Frame frame;
            frame.startSample = data->GetSampleNumber();
            frame.endSample = frame.startSample;
            frame.dataValue = index;
            results->AddFrame(frame);
            if (!markerChannels.empty()) {
                const Channel& channel = markerChannels[(index / 3) % markerChannels.size()];
                results->AddMarker(frame.startSample, EdgeMarker, channel);
            } else if (settings.markEdges) {
                results->AddMarker(frame.startSample, EdgeMarker, settings.channel);
            }
            if ((index + 1) % commitEvery == 0) results->CommitResults();
            ReportProgress(frame.startSample);
            lastSample.store(frame.startSample, std::memory_order_relaxed);
        }
    }
    U32 GenerateSimulationData(U64 target, U32 rate,
                               SimulationChannelDescriptor** channels) override {
        simulationAsked = target + rate;
        *channels = simulated;
        return 2;
    }
    U32 GetMinimumSampleRateHz() override { return 1234; }
    const char* GetAnalyzerName() const override { return "Walker"; }
    bool NeedsRerun() override { return false; }

    WalkSettings settings;
    std::unique_ptr<WalkResults> results;
    SimulationChannelDescriptor simulated[2];
    U64 commitEvery = 1;
    // The run stops itself before this frame (KillThread from the worker).
    U64 stopAtFrame = ~U64{0};
    // When set: a marker after each frame, three in a row on each channel in turn.
    std::vector<Channel> markerChannels;
    const char* failWith = nullptr;
    U64 simulationAsked = 0;
    // These counts carry over from test to test, so tests compare them with a value taken
    // beforehand rather than with 0.
    static inline std::atomic<int> unwound{0};
    static inline std::atomic<int> destroyed{0};
    static inline std::atomic<U64> lastSample{0};  // outlives the analyzer, unlike its progress
};

Analyzer* CreateWalker() {
    return new Walker();
}
void DestroyWalker(Analyzer* analyzer) {
    delete analyzer;
}
const char* WalkerName() {
    return "Walker";
}

const hostside::PluginLibrary& WalkerLibrary() {
    // Built on first use and kept until the program ends, so sessions can refer to it for their
    // whole life.
    static const hostside::PluginLibrary library("built-in walker", &CreateWalker, &DestroyWalker,
                                                 &WalkerName);
    return library;
}

// The cast is unchecked and holds only for sessions built on WalkerLibrary.
Walker& WalkerOf(AnalyzerSession& session) {
    return static_cast<Walker&>(session.Plugin());
}

// Edges lie at multiples of the spacing, starting from 1 because sample 0 is refused: 3 edges with
// spacing 7 are at 7, 14 and 21.
std::shared_ptr<Capture> CompleteCapture(U64 edges, U64 spacing = 1) {
    auto capture = std::make_shared<Capture>(1'000'000, BitHigh);
    for (U64 i = 1; i <= edges; ++i) capture->AppendEdge(i * spacing);
    capture->Complete();
    return capture;
}

std::unique_ptr<AnalyzerSession> SessionOn(std::shared_ptr<Capture> capture) {
    auto session = std::make_unique<AnalyzerSession>(WalkerLibrary());
    // The rate has to be read before the next line moves the pointer away.
    session->SetSampleRate(capture->SampleRate());
    // This channel matches the default in WalkSettings. On a channel without a capture the walker
    // would find no edges.
    session->AttachCapture(Channel(0, 0, DigitalChannel), std::move(capture));
    return session;
}

// Keeps appending edges (one sample apart) while the run keeps up, so the run
// is always either reading edges or just caught up with them, never idle.
class EndlessWriter {
public:
    explicit EndlessWriter(std::shared_ptr<Capture> target) : capture(std::move(target)) {
        Walker::lastSample = 0;  // a previous test's run must not loosen the bound
        thread = std::thread([this] { Write(); });
    }
    ~EndlessWriter() {
        // The flag has to be set before the join, or the writer would go on and the join would not
        // return.
        stop = true;
        thread.join();
    }

private:
    void Write() {
        std::vector<U64> chunk(997);
        U64 next = 1;
        while (!stop) {
            // Stay a bounded distance ahead of the run: memory stays small.
            if (next > Walker::lastSample.load(std::memory_order_relaxed) + 100'000) {
                std::this_thread::yield();
                continue;
            }
            // Numbers the edges 1, 2, 3 and on across chunks, so edge i is at sample i + 1. Tests
            // derive the expected position from the frame count alone.
            for (U64& edge : chunk) edge = next++;
            capture->AppendEdges(chunk.data(), chunk.size());
        }
    }

    std::shared_ptr<Capture> capture;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Waits until the run has reported progress to at least sample.
void WaitForProgress(const AnalyzerSession& session, U64 sample) {
    // A fatal assertion below leaves only this helper; the calling test carries on with its next
    // line.
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    while (session.Progress() < sample) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run made no progress";
        std::this_thread::sleep_for(1ms);
    }
}

TEST(Run, CursorStartsAtZeroAndReadsEveryEdgeOfAGrowingCapture) {
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    auto session = SessionOn(capture);
    WalkerOf(*session).commitEvery = 64;
    session->Start();

    // Chunks of uneven size cross the storage's block boundaries at odd places.
    std::vector<U64> written;
    std::thread writer([&] {
        U64 sample = 0;
        std::vector<U64> chunk;
        // The first chunks hold 1, 2917 and 830 edges, from (round * 7919) % 5003 + 1, with gaps
        // of 1, 2 and 3 samples inside them. The loop ends once three blocks of 65536 are filled.
        for (U64 round = 0; written.size() < 3 * 65536; ++round) {
            chunk.clear();
            for (U64 i = 0; i < (round * 7919) % 5003 + 1; ++i)
                chunk.push_back(sample += 1 + i % 3);
            capture->AppendEdges(chunk.data(), chunk.size());
            // Only the writer thread touches this vector until it is joined, so the comparisons
            // below need no lock.
            written.insert(written.end(), chunk.begin(), chunk.end());
            if (round % 16 == 0) std::this_thread::yield();
        }
        capture->Complete();
    });
    writer.join();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_TRUE(session->IsRunning());  // idle is parked, not ended
    EXPECT_EQ(session->WorkerFailure(), "");

    const std::vector<Frame> frames = session->Frames();
    ASSERT_EQ(frames.size(), written.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].startSample, written[i]) << "edge " << i;
        ASSERT_EQ(frames[i].dataValue, i);
    }
    EXPECT_EQ(session->MarkerAt(0).sample, 0u);  // before the first advance
    EXPECT_EQ(session->MarkerAt(0).type, StartMarker);
    EXPECT_EQ(session->Progress(), written.back());
    session->Stop();
    EXPECT_FALSE(session->IsRunning());
}

TEST(Run, StopEndsARunThatWaitsForMoreEdges) {
    const int unwoundBefore = Walker::unwound;
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    capture->AppendEdge(10);
    auto session = SessionOn(capture);
    session->Start();
    // Once the single edge has been read the run has nothing left to do but wait, which is the
    // state the stop has to break.
    WaitForProgress(*session, 10);
    // The capture is not complete, so the run waits for it rather than idling.
    EXPECT_FALSE(session->WaitUntilIdle(20ms));
    EXPECT_TRUE(session->IsRunning());
    session->Stop();
    EXPECT_FALSE(session->IsRunning());
    // Being stopped is not a failure: the unwinding that ends the run leaves no message.
    EXPECT_EQ(session->WorkerFailure(), "");
    EXPECT_EQ(Walker::unwound, unwoundBefore + 1);
    EXPECT_EQ(session->FrameCount(), 1u);
    session->Stop();  // a second stop is harmless
}

TEST(Run, StopEndsAnIdleRunAndTheRunCanBeStartedAgain) {
    auto session = SessionOn(CompleteCapture(10, 5));
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_EQ(session->FrameCount(), 10u);
    WalkResults* first = WalkerOf(*session).results.get();

    // A second run on a shorter capture replaces the results; nothing is appended.
    session->AttachCapture(Channel(0, 0, DigitalChannel), CompleteCapture(3, 7));
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    // The worker allocates the new results while the old ones still exist, so the two addresses
    // cannot coincide by chance.
    EXPECT_NE(WalkerOf(*session).results.get(), first);
    const std::vector<Frame> frames = session->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].startSample, 21u);
    session->Stop();
    EXPECT_FALSE(session->IsRunning());
}

TEST(Run, StopEndsABusyRun) {
    const int unwoundBefore = Walker::unwound;
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    auto session = SessionOn(capture);
    session->Start();
    {
        // The inner scope keeps the writer going until after the stop, so the run is still being
        // fed when it is told to end.
        EndlessWriter writer(capture);
        WaitForProgress(*session, 200'000);
        session->Stop();
        EXPECT_FALSE(session->IsRunning());
    }
    EXPECT_EQ(session->WorkerFailure(), "");
    EXPECT_EQ(Walker::unwound, unwoundBefore + 1);
    // Everything the run added is there, in order, after it stopped.
    const U64 frames = session->FrameCount();
    EXPECT_GE(frames, 200'000u);
    // Edges are one sample apart from 1, so the last of n frames has to start at sample n.
    EXPECT_EQ(session->FrameAt(frames - 1).startSample, frames);
}

// The stop flag is looked at once a stretch of edges, not at every edge: a
// stretch must stay short, or a stop would wait for a whole storage block
// (64Ki edges) to be decoded.
TEST(Run, ARunStoppedMidCaptureUnwindsWithinAFewThousandEdges) {
    const int unwoundBefore = Walker::unwound;
    auto session = SessionOn(CompleteCapture(200'000));
    WalkerOf(*session).stopAtFrame = 10;
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_EQ(session->WorkerFailure(), "");
    EXPECT_EQ(Walker::unwound, unwoundBefore + 1);
    EXPECT_GE(session->FrameCount(), 10u);
    EXPECT_LT(session->FrameCount(), 10u + 8192u);
    // A stopped run's next start reads from the first edge again.
    WalkerOf(*session).stopAtFrame = 70'000;
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_GE(session->FrameCount(), 70'000u);
    EXPECT_LT(session->FrameCount(), 70'000u + 8192u);
    EXPECT_EQ(session->FrameAt(0).startSample, 1u);
    EXPECT_EQ(session->FrameAt(69'999).startSample, 70'000u);
}

// A reader passing results on as they come waits for a stretch of frames:
// it returns as soon as they are committed (not at the end of its time-out),
// at once when they already are, and says so once the run is idle.
TEST(Run, WaitingForFramesReturnsOnceTheyAreCommittedOrTheRunIsIdle) {
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    auto session = SessionOn(capture);
    session->Start();
    for (U64 sample = 1; sample <= 100; ++sample) capture->AppendEdge(sample);
    WaitForProgress(*session, 100);
    EXPECT_FALSE(session->WaitUntilIdleOrFrames(100, HangGuard));  // there already

    std::thread writer([&] {
        for (U64 sample = 101; sample <= 20'000; ++sample) capture->AppendEdge(sample);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool idle = session->WaitUntilIdleOrFrames(10'000, HangGuard);
    const auto waited = std::chrono::steady_clock::now() - start;
    writer.join();
    EXPECT_FALSE(idle);  // the capture is not complete: the run waits for more
    EXPECT_GE(session->FrameCount(), 10'000u);
    EXPECT_LT(waited, HangGuard / 2) << "woken by the time-out, not by the frames";

    // No frames to come yet: the time-out ends the wait.
    EXPECT_FALSE(session->WaitUntilIdleOrFrames(1'000'000, 1ms));
    capture->Complete();
    EXPECT_TRUE(session->WaitUntilIdleOrFrames(1'000'000, HangGuard));
    EXPECT_EQ(session->FrameCount(), 20'000u);
}

TEST(Run, DestroyingTheAnalyzerMidRunIsSafe) {
    const int unwoundBefore = Walker::unwound;
    const int destroyedBefore = Walker::destroyed;
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    EndlessWriter writer(capture);  // outlives the session: the run stays busy to the end
    auto session = SessionOn(capture);
    session->Start();
    WaitForProgress(*session, 50'000);
    // Destroys the analyzer without a Stop first. Its destructor ends the worker, and the two
    // counters show that the stack was unwound as well.
    session.reset();
    EXPECT_EQ(Walker::destroyed, destroyedBefore + 1);
    EXPECT_EQ(Walker::unwound, unwoundBefore + 1);
}

TEST(Run, ExceptionFromTheWorkerIsReportedAndEndsTheRun) {
    auto session = SessionOn(CompleteCapture(5));
    WalkerOf(*session).failWith = "bad capture geometry";
    session->Start();
    // A run that ended with an exception counts as idle, so waiting returns instead of using up
    // the guard.
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    session->Stop();
    EXPECT_EQ(session->WorkerFailure(), "bad capture geometry");
    EXPECT_FALSE(session->IsRunning());

    // The next run starts clean.
    WalkerOf(*session).failWith = nullptr;
    // The same capture is read again from its start; it keeps its edges, so five frames come out
    // once more.
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_EQ(session->WorkerFailure(), "");
    EXPECT_EQ(session->FrameCount(), 5u);
}

TEST(Run, ChannelWithoutACaptureIsAFlatLine) {
    auto session = std::make_unique<AnalyzerSession>(WalkerLibrary());
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    // No edge ever comes, so what remains is the start marker, placed before the first advance.
    EXPECT_EQ(session->FrameCount(), 0u);
    EXPECT_EQ(session->MarkerCount(), 1u);
    EXPECT_TRUE(session->WaitUntilIdle());  // no time-out: must not overflow
}

TEST(Results, ReaderSeesOnlyWholeFramesWhileTheWorkerAppends) {
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    auto session = SessionOn(capture);
    WalkerOf(*session).commitEvery = 3;
    session->Start();

    std::atomic<bool> done{false};
    std::atomic<U64> checked{0};
    std::thread reader([&] {
        while (!done) {
            const U64 count = session->FrameCount();
            if (count == 0) continue;
            // The count only grows during a run, so frame count - 1 is still there when it is read
            // a moment later.
            const Frame last = session->FrameAt(count - 1);
            // Edge i is at sample 2(i+1): any torn or unpublished frame shows here.
            if (last.dataValue != count - 1 || last.startSample != 2 * count) {
                ADD_FAILURE() << "frame " << count - 1 << " read as value " << last.dataValue
                              << " at " << last.startSample;
                return;
            }
            // Counted so that the test cannot pass without the reader having looked at a single
            // frame.
            ++checked;
        }
    });
    std::vector<U64> chunk;
    for (U64 sample = 2; sample <= 400'000; sample += 2) {
        chunk.push_back(sample);
        if (chunk.size() == 101) {
            capture->AppendEdges(chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    // 200,000 edges make 1,980 chunks of 101 with 20 left over, which are appended here.
    capture->AppendEdges(chunk.data(), chunk.size());
    capture->Complete();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    done = true;
    reader.join();
    EXPECT_GT(checked.load(), 0u);
    // Commits come in threes, so the last one covers 199,998 frames. The other two become visible
    // because the run is idle.
    EXPECT_EQ(session->FrameCount(), 200'000u);
}

TEST(Results, MarkersKeepTheirPlaceAndUncommittedItemsShowOnceIdle) {
    auto session = SessionOn(CompleteCapture(2500));
    WalkerOf(*session).commitEvery = 1000;  // the last 500 frames are never committed
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));

    EXPECT_EQ(session->FrameCount(), 2500u);
    const std::vector<hostside::Marker> markers = session->Markers();
    // One start marker plus one for each of the 2,500 edges.
    ASSERT_EQ(markers.size(), 2501u);
    EXPECT_EQ(markers[0].framesBefore, 0u);
    for (U64 i = 1; i < markers.size(); ++i) {
        ASSERT_EQ(markers[i].framesBefore, i) << "marker " << i;  // placed after frame i-1
        ASSERT_EQ(markers[i].sample, i);
        ASSERT_EQ(markers[i].type, EdgeMarker);
    }
    EXPECT_EQ(markers[7].channel, Channel(0, 0, DigitalChannel));

    // An index past the end gives an empty item, unlike a released one, which throws.
    const Frame beyond = session->FrameAt(2500);
    EXPECT_EQ(beyond.startSample, 0u);
    EXPECT_EQ(beyond.dataValue, 0u);
    EXPECT_EQ(session->MarkerAt(99'999).sample, 0u);
}

// The store fills its lists a block (8Ki items) at a time and remembers the
// last marker's channel: items on both sides of each block's edge, and
// markers that switch between channels, old and new, read back as added.
TEST(Results, FramesAndMarkersOnSeveralChannelsReadBackAcrossStorageBlocks) {
    // Each next to one that differs from it in one field only.
    const std::vector<Channel> channels = {Channel(0, 0, DigitalChannel),
                                           Channel(0, 3, DigitalChannel),
                                           Channel(0, 3, AnalogChannel),
                                           Channel(7, 3, AnalogChannel)};
    auto session = SessionOn(CompleteCapture(20'000, 5));
    WalkerOf(*session).markerChannels = channels;
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));

    ASSERT_EQ(session->FrameCount(), 20'000u);
    const std::vector<Frame> frames = session->Frames();
    const std::vector<hostside::Marker> markers = session->Markers();
    ASSERT_EQ(markers.size(), 20'001u);  // the start marker, then one a frame
    EXPECT_EQ(markers[0].channel, channels[0]);
    for (U64 i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].dataValue, i);
        ASSERT_EQ(frames[i].startSample, 5 * (i + 1)) << "frame " << i;
        const hostside::Marker& marker = markers[i + 1];
        ASSERT_EQ(marker.sample, 5 * (i + 1)) << "marker " << i + 1;
        ASSERT_EQ(marker.framesBefore, i + 1) << "marker " << i + 1;
        ASSERT_EQ(marker.channel, channels[(i / 3) % channels.size()]) << "marker " << i + 1;
    }
}

TEST(Results, EveryBatchHoldsTheMarkersAddedBeforeItsFrames) {
    // The walker places a marker after each frame: markers added before frame
    // i number i + 1 (the start marker too), so a batch of F frames that lost
    // none holds at least F markers.
    auto capture = std::make_shared<Capture>(1'000'000, BitLow);
    auto session = SessionOn(capture);
    session->Start();
    std::atomic<bool> done{false};
    U64 batches = 0;
    // One read after the run has ended too: on a busy machine the reader may
    // not get to run before then.
    std::thread reader([&] {
        for (bool ended = false; !ended;) {
            // The flag is read before the results, so the last pass is sure to begin after the run
            // has gone idle.
            ended = done;
            session->ReadResults([&](hostside::ResultsBatch& batch) {
                if (batch.FrameCount() == 0) return;
                ++batches;
                // For three frames the start marker and those after frames 0 and 1 are certain,
                // which makes three. The marker after the last frame may not have been added yet.
                EXPECT_GE(batch.MarkerCount(), batch.FrameCount());
                const Frame last = batch.FrameAt(batch.FrameCount() - 1);
                EXPECT_EQ(last.dataValue, batch.FrameCount() - 1);
            });
        }
    });
    for (U64 sample = 1; sample <= 300'000; sample += 3) capture->AppendEdge(sample);
    capture->Complete();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    done = true;
    reader.join();
    EXPECT_GT(batches, 0u);
}

TEST(Results, ReleasedResultsAreGoneAndTheRestStaysReadable) {
    auto session = SessionOn(CompleteCapture(50'000));
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    session->ReadResults([](hostside::ResultsBatch& batch) {
        EXPECT_EQ(batch.FrameCount(), 50'000u);
        EXPECT_EQ(batch.MarkerCount(), 50'001u);
        EXPECT_EQ(batch.LongestBubbleText(7, Decimal), "edge 7 on 0");
        EXPECT_EQ(batch.TableText(7, Decimal), "row 7");
    });
    EXPECT_NO_THROW(session->Frames());

    // Whole blocks below the point go; the block holding it stays.
    session->ReleaseResultsBelow(20'000, 30'000);
    EXPECT_THROW(session->FrameAt(0), HostError);
    EXPECT_THROW(session->FrameAt(15'000), HostError);
    EXPECT_THROW(session->MarkerAt(20'000), HostError);
    EXPECT_EQ(session->FrameAt(19'999).dataValue, 19'999u);
    EXPECT_EQ(session->FrameAt(49'999).dataValue, 49'999u);
    EXPECT_EQ(session->MarkerAt(30'000).sample, 30'000u);
    EXPECT_EQ(session->MarkerAt(30'000).channel, Channel(0, 0, DigitalChannel));
    EXPECT_THROW(session->Frames(), HostError);
    EXPECT_THROW(session->Markers(), HostError);
    const ScratchDir dir;
    EXPECT_THROW(session->Export(dir / "never-written.txt", Decimal), HostError);
    EXPECT_FALSE(std::filesystem::exists(dir / "never-written.txt"));

    // Releasing again, or past the end, frees no more than exists.
    session->ReleaseResultsBelow(10'000, 10'000);
    session->ReleaseResultsBelow(1'000'000, 1'000'000);
    EXPECT_THROW(session->FrameAt(49'000), HostError);
    EXPECT_EQ(session->FrameAt(49'999).dataValue, 49'999u);
    EXPECT_EQ(session->FrameCount(), 50'000u);
}

// Markers freed alone leave every frame readable, and the export too.
TEST(Results, ReleasedMarkersLeaveTheFramesWholeForTheExport) {
    auto session = SessionOn(CompleteCapture(50'000));
    WalkerOf(*session).settings.markEdges = true;
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    session->ReleaseMarkersBelow(30'000);
    EXPECT_THROW(session->MarkerAt(0), HostError);
    EXPECT_THROW(session->Markers(), HostError);
    EXPECT_EQ(session->MarkerAt(40'000).sample, 40'000u);  // marker k marks edge k
    EXPECT_EQ(session->Frames().size(), 50'000u);
    EXPECT_EQ(session->FrameAt(0).dataValue, 0u);
    const ScratchDir dir;
    ASSERT_NO_THROW(session->Export(dir / "export.txt", Decimal));
    const std::vector<std::string> lines = Lines(ReadFile(dir / "export.txt"));
    ASSERT_EQ(lines.size(), 50'000u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], std::to_string(i)) << "line " << i;
    }
    session->Stop();
}

// A host that frees results as it passes them on, and passes them on slowly,
// paces the run: the worker waits instead of running the whole capture ahead,
// and every frame still comes, in order, once.
TEST(Results, AHostThatFreesAsItGoesHoldsTheRunToABoundedBacklog) {
    constexpr U64 Edges = 2'000'000;
    auto session = SessionOn(CompleteCapture(Edges));
    WalkerOf(*session).commitEvery = 64;
    // Asked for before the start, so that the worker is held back from its first frame on.
    session->PaceResults();
    session->Start();
    U64 passed = 0;
    U64 mostAhead = 0;
    bool inOrder = true;
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    // The deadline turns a stuck run into a failed count below instead of an endless loop. About
    // 62 rounds of 32,768 frames are expected.
    while (passed < Edges && std::chrono::steady_clock::now() < deadline) {
        session->ReadResults([&](hostside::ResultsBatch& batch) {
            // The backlog is measured before this round passes anything on, when it is at its
            // largest.
            mostAhead = std::max(mostAhead, batch.FrameCount() - passed);
            // A batch at a time, as the program's pump passes them on.
            const U64 end = std::min(batch.FrameCount(), passed + 32'768);
            for (; passed < end; ++passed) {
                inOrder = inOrder && batch.FrameAt(passed).dataValue == passed;
            }
        });
        session->ReleaseResultsBelow(passed, session->MarkerCount());
        // Slower than the worker, which would otherwise be done long before.
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(passed, Edges);
    EXPECT_TRUE(inOrder);
    // The limit is 250,000 frames. A worker that ran ahead freely would come close to the full
    // 2,000,000.
    EXPECT_LE(mostAhead, Edges / 8);
    session->Stop();
}

TEST(Results, NothingToReadBeforeTheFirstRun) {
    AnalyzerSession session(WalkerLibrary());
    EXPECT_EQ(session.FrameCount(), 0u);
    EXPECT_TRUE(session.Frames().empty());
    EXPECT_TRUE(session.ResultStrings().empty());
    EXPECT_THROW(session.BubbleTexts(0, Decimal), HostError);
    EXPECT_THROW(session.AddFrame(Frame()), HostError);
    const ScratchDir dir;
    EXPECT_THROW(session.Export(dir / "never-written.txt", Decimal), HostError);
    EXPECT_FALSE(std::filesystem::exists(dir / "never-written.txt"));
}

TEST(Texts, RequestsReachTheResultsAndReturnTheList) {
    Channel line(4, 9, DigitalChannel);
    auto session = SessionOn(CompleteCapture(3));
    // The two channels hold captures of different length, three edges and four. Four frames below
    // prove that the run followed the newly applied channel.
    session->AttachCapture(line, CompleteCapture(4, 2));
    session->SetChannelControl(0, line);
    // Has to come before the start, because the worker takes the channel from the settings when
    // its run begins.
    ASSERT_TRUE(session->ApplySettings());
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    ASSERT_EQ(session->FrameCount(), 4u);

    EXPECT_EQ(session->BubbleTexts(2, Hexadecimal), (std::vector<std::string>{"edge 0x02 on 9"}));
    // The false argument keeps the list from the previous request, so the bubble text still comes
    // first. The next call leaves it out and starts with an empty list.
    EXPECT_EQ(session->FrameTableTexts(1, Decimal, false),
              (std::vector<std::string>{"edge 0x02 on 9", "row 1"}));
    EXPECT_EQ(session->FrameTableTexts(3, Decimal), (std::vector<std::string>{"row 3"}));
    // Packet and transaction requests add to the list as it stands. After this call and the next
    // it holds "row 3", "packet 5" and "transaction 6".
    EXPECT_EQ(session->PacketTableTexts(5, Decimal),
              (std::vector<std::string>{"row 3", "packet 5"}));
    EXPECT_EQ(session->TransactionTableTexts(6, Decimal).back(), "transaction 6");
    EXPECT_EQ(session->ResultStrings().size(), 3u);

    session->AddFrame(Frame());
    EXPECT_EQ(session->FrameCount(), 5u);
}

TEST(Texts, ExportReportsProgressAndStopsWhenCancelled) {
    auto session = SessionOn(CompleteCapture(10));
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    const ScratchDir dir;
    const std::string path = (dir / "edges.txt").string();
    std::vector<U64> seen;
    session->Export(path, Decimal, [&](U64 done, U64 total) {
        EXPECT_EQ(total, 10u);
        seen.push_back(done);
        return done == 3;
    });
    const WalkResults& results = *WalkerOf(*session).results;
    EXPECT_EQ(results.exportedTo, path);
    EXPECT_EQ(results.exportType, 0u);
    EXPECT_EQ(results.exported, 4u);
    EXPECT_EQ(seen, (std::vector<U64>{0, 1, 2, 3}));
    EXPECT_EQ(Lines(ReadFile(path)), (std::vector<std::string>{"0", "1", "2", "3"}));

    session->Export(path, Decimal);  // no callback: never cancelled
    EXPECT_EQ(WalkerOf(*session).results->exported, 10u);
    EXPECT_EQ(Lines(ReadFile(path)).size(), 10u);
}

TEST(Settings, ControlsOptionsChannelsAndText) {
    AnalyzerSession session(WalkerLibrary());
    EXPECT_EQ(session.Name(), "Walker");
    EXPECT_EQ(session.MinimumSampleRateHz(), 1234u);

    const std::vector<hostside::ControlInfo> controls = session.Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].kind, SettingInterfaceKind::ChannelChooser);
    EXPECT_EQ(controls[0].title, "Line");
    EXPECT_EQ(controls[0].channel, Channel(0, 0, DigitalChannel));
    EXPECT_EQ(controls[1].kind, SettingInterfaceKind::CheckBox);
    EXPECT_EQ(controls[1].title, "");  // a null title reads as empty
    EXPECT_EQ(controls[1].checkBoxText, "Edge markers");
    EXPECT_FALSE(controls[1].value);

    const std::vector<hostside::ExportOption> options = session.ExportOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].userId, 0u);
    EXPECT_EQ(options[0].menuText, "Export edges");
    ASSERT_EQ(options[0].extensions.size(), 2u);
    EXPECT_EQ(options[0].extensions[0].extension, "txt");
    EXPECT_EQ(options[0].extensions[1].description, "csv");
    EXPECT_EQ(options[1].menuText, "Other");

    // Setting a control checks both kind and index: 0 is the channel chooser, 1 is the check box,
    // and 2 is past the end.
    EXPECT_THROW(session.SetBoolControl(0, true), HostError);
    EXPECT_THROW(session.SetChannelControl(1, Channel()), HostError);
    EXPECT_THROW(session.SetBoolControl(2, true), HostError);

    session.SetChannelControl(0, Channel(3, 1, DigitalChannel));
    session.SetBoolControl(1, true);
    ASSERT_TRUE(session.ApplySettings());
    // Applied twice on purpose, to show that registering does not pile up channels.
    ASSERT_TRUE(session.ApplySettings());
    const std::vector<hostside::RegisteredChannel> channels = session.Channels();
    ASSERT_EQ(channels.size(), 1u);  // registering again replaced the channel
    EXPECT_EQ(channels[0].channel, Channel(3, 1, DigitalChannel));
    EXPECT_EQ(channels[0].label, "Line");
    EXPECT_TRUE(channels[0].isUsed);

    const std::string text = session.SaveSettings();
    AnalyzerSession other(WalkerLibrary());
    other.LoadSettings(text);
    EXPECT_EQ(WalkerOf(other).settings.channel, Channel(3, 1, DigitalChannel));
    EXPECT_TRUE(WalkerOf(other).settings.markEdges);
    EXPECT_EQ(other.SaveSettings(), text);
}

TEST(Settings, ReturnedTextIsTheLibrarysOwnCopy) {
    AnalyzerSession session(WalkerLibrary());
    WalkSettings& settings = WalkerOf(session).settings;
    const char* first = settings.SaveToText();
    const std::string expected = first;
    settings.channel = Channel(8, 8, DigitalChannel);  // the archive that made it is gone
    // Checked before SaveToText is called again, since another call may replace the text this
    // pointer refers to.
    EXPECT_EQ(std::string(first), expected);
    EXPECT_NE(std::string(settings.SaveToText()), expected);
}

TEST(Simulation, DescriptorsOfThePlugInAreHandedBack) {
    AnalyzerSession session(WalkerLibrary());
    const std::vector<SimulationChannelDescriptor*> channels =
        session.GenerateSimulation(1000, 500);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0], &WalkerOf(session).simulated[0]);
    EXPECT_EQ(channels[1], &WalkerOf(session).simulated[1]);
    EXPECT_EQ(WalkerOf(session).simulationAsked, 1500u);
    // The simulation rate reads 1,000,000 until it is set. The different values below show that it
    // is kept apart from the capture's sample rate.
    EXPECT_EQ(session.Plugin().GetSimulationSampleRate(), 1'000'000u);
    session.SetSimulationSampleRate(2'000'000);
    session.SetSampleRate(3'000'000);
    session.SetTriggerSample(77);
    EXPECT_EQ(session.Plugin().GetSimulationSampleRate(), 2'000'000u);
    EXPECT_EQ(session.Plugin().GetSampleRate(), 3'000'000u);
    EXPECT_EQ(session.Plugin().GetTriggerSample(), 77u);
}

TEST(Loader, ErrorsNameThePathAndTheMissingEntryPoint) {
    const std::string missing = "/nonexistent/libNothing.so";
    try {
        hostside::PluginLibrary library(missing);
        FAIL() << "loading a missing library succeeded";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }

    // The analyzer library itself loads but exports no entry point.
    const std::string plugin = RAILSNOOP_PLUGIN_PATH;
    // Keeps the folder with its slash. If the path has no slash, rfind gives npos, adding 1 wraps
    // to 0, and the bare file name is left.
    const std::string analyzer = plugin.substr(0, plugin.rfind('/') + 1) + "libAnalyzer.so";
    try {
        hostside::PluginLibrary library(analyzer);
        FAIL() << "a library without entry points was accepted";
    } catch (const HostError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(analyzer), std::string::npos) << message;
        // Naming the entry point tells a library of the wrong kind apart from one that could not
        // be loaded.
        EXPECT_NE(message.find("CreateAnalyzer"), std::string::npos) << message;
    }
}

}  // namespace
