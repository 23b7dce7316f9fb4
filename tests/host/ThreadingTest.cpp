// Stopping and threads: runs stopped while they wait and while they decode,
// analyzers destroyed mid-run, texts and exports requested from other threads
// while the worker appends, and runs started right after a stop. Everything
// goes through the real plug-in and the host face. scripts/sanitize runs these
// suites (every name starts with Threading) under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/DccSignal.h"
#include "hostside/BatchTexts.h"
#include "hostside/ResultsBatch.h"
#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"
#include "support/ScratchDir.h"

namespace {

using namespace std::chrono_literals;

// Only a hang reaches this; nothing here measures how long a step takes.
constexpr auto HangGuard = 120s;

std::vector<FrameView> FrameViewsOf(const std::vector<Frame>& frames) {
    std::vector<FrameView> views;
    for (const Frame& frame : frames) views.push_back(FrameView::Of(frame));
    return views;
}

// The packet every signal here repeats: 0x03 0x3F and a correct checksum.
DccSignal Packets(unsigned count) {
    DccSignal signal(1'000'000);
    signal.Ones(4);
    for (unsigned i = 0; i < count; ++i) signal.Packet(14, {0x03, 0x3F, 0x3C});
    return signal.Ones(4);
}

// What a run of Packets(count) decodes to, from a plain single-threaded run.
const std::vector<FrameView>& ReferenceFrames(unsigned count) {
    static std::vector<std::vector<FrameView>> cache(64);
    static std::once_flag once[64];
    std::call_once(once[count], [count] { cache[count] = Decode(Packets(count)).FrameViews(); });
    return cache[count];
}

// A long signal keeps the worker busy for a while; its frames repeat with the
// packet, so any prefix of a run can be checked frame by frame.
constexpr unsigned LongPackets = 20'000;
constexpr unsigned FramesPerPacket = 4;

const DccSignal& LongSignal() {
    static const DccSignal signal = Packets(LongPackets);
    return signal;
}

// Frame i of a run of LongSignal(), from a three-packet reference run: the
// first packet's preamble also counts the lead-in ones, every later packet is
// the second one shifted by whole packets.
FrameView ExpectedLongFrame(std::size_t index) {
    const std::vector<FrameView>& three = ReferenceFrames(3);
    if (index < FramesPerPacket) return three[index];
    const U64 period = three[2 * FramesPerPacket].start - three[FramesPerPacket].start;
    const U64 shift = period * (index / FramesPerPacket - 1);
    FrameView frame = three[FramesPerPacket + index % FramesPerPacket];
    frame.start += shift;
    frame.end += shift;
    return frame;
}

void ExpectPrefixOfLongRun(const std::vector<Frame>& frames) {
    ASSERT_LE(frames.size(), std::size_t{LongPackets} * FramesPerPacket);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(FrameView::Of(frames[i]), ExpectedLongFrame(i)) << "frame " << i;
    }
}

// Waits until the run has committed at least count frames.
bool WaitForFrames(hostside::AnalyzerSession& session, U64 count) {
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    while (session.FrameCount() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::unique_ptr<hostside::AnalyzerSession> ConfiguredSession() {
    auto session = NewSession();
    ConfigureSession(*session, false);
    session->SetSampleRate(1'000'000);
    return session;
}

// An incomplete capture holding the first edges of signal: a reader is still
// expected to append the rest.
std::shared_ptr<hostside::Capture> GrowingCapture(const DccSignal& signal, std::size_t edges) {
    auto capture = std::make_shared<hostside::Capture>(signal.SampleRate(), BitHigh);
    if (edges > 0) capture->AppendEdges(signal.Edges().data(), edges);
    return capture;
}

void AppendRest(hostside::Capture& capture, const DccSignal& signal, std::size_t piece) {
    const std::vector<U64>& edges = signal.Edges();
    for (std::size_t at = capture.EdgeCount(); at < edges.size(); at += piece) {
        capture.AppendEdges(edges.data() + at, std::min(piece, edges.size() - at));
    }
    capture.ExtendTo(edges.back() + 1);
    capture.Complete();
}

TEST(ThreadingStop, WhileTheRunWaitsForEdgesKeepsWhatItDecoded) {
    const DccSignal signal = Packets(3);
    const std::size_t firstPacketEdges = Packets(1).Edges().size() - 4;
    struct Case {
        const char* what;
        std::size_t edges;
        std::size_t frames;
    } cases[] = {
        {"an empty capture", 0, 0},
        {"one packet, then nothing yet", firstPacketEdges, FramesPerPacket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = ConfiguredSession();
        session->AttachCapture(DataChannel(), GrowingCapture(signal, c.edges));
        session->Start();
        ASSERT_TRUE(WaitForFrames(*session, c.frames));
        // The cursor waits for growth here: the run is neither idle nor done.
        EXPECT_FALSE(session->WaitUntilIdle(20ms));
        session->Stop();
        EXPECT_FALSE(session->IsRunning());
        EXPECT_EQ(session->WorkerFailure(), "");
        const std::vector<Frame> frames = session->Frames();
        ASSERT_EQ(frames.size(), c.frames);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(FrameView::Of(frames[i]), ReferenceFrames(3)[i]);
        }
    }
}

TEST(ThreadingStop, WhileIdleAtTheEndOfACompleteCapture) {
    auto session = ConfiguredSession();
    session->AttachCapture(DataChannel(), Packets(2).ToCapture());
    session->Start();
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    EXPECT_TRUE(session->IsRunning());  // parked, waiting to be stopped
    session->Stop();
    EXPECT_FALSE(session->IsRunning());
    EXPECT_EQ(FrameViewsOf(session->Frames()), ReferenceFrames(2));
    session->Stop();  // a second stop has nothing left to do
    EXPECT_EQ(session->FrameCount(), ReferenceFrames(2).size());
}

TEST(ThreadingStop, WhileBusyDecodingALongCapture) {
    auto session = ConfiguredSession();
    session->AttachCapture(DataChannel(), LongSignal().ToCapture());
    session->Start();
    ASSERT_TRUE(WaitForFrames(*session, 1));
    session->Stop();
    EXPECT_FALSE(session->IsRunning());
    EXPECT_EQ(session->WorkerFailure(), "");
    // Whatever the run had committed stays, each frame exactly as decoded.
    ExpectPrefixOfLongRun(session->Frames());
    // The results no longer grow once the run has stopped.
    const U64 count = session->FrameCount();
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(session->FrameCount(), count);
}

TEST(ThreadingDestroy, AnAnalyzerMidRun) {
    struct Case {
        const char* what;
        bool complete;
    } cases[] = {{"busy decoding", true}, {"waiting for the capture to grow", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto capture = c.complete ? LongSignal().ToCapture() : GrowingCapture(LongSignal(), 5000);
        auto session = ConfiguredSession();
        session->AttachCapture(DataChannel(), capture);
        session->Start();
        ASSERT_TRUE(WaitForFrames(*session, 1));
        session.reset();  // stops the worker first, then destroys the analyzer
        // The capture outlives the analyzer and can still be written to.
        if (!c.complete) AppendRest(*capture, LongSignal(), 1000);
        EXPECT_EQ(capture->EdgeCount(), LongSignal().Edges().size());
    }
}

TEST(ThreadingDestroy, AnAnalyzerWhileAnotherThreadAsksForTexts) {
    auto session = ConfiguredSession();
    session->AttachCapture(DataChannel(), LongSignal().ToCapture());
    session->Start();
    ASSERT_TRUE(WaitForFrames(*session, 1));
    // Texts asked right up to the stop; the analyzer goes only after the
    // reader has finished, as a host tears down its views before the analyzer.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) session->BubbleTexts(0, Hexadecimal);
    });
    std::this_thread::sleep_for(2ms);
    session->Stop();
    done = true;
    reader.join();
    EXPECT_NO_FATAL_FAILURE(ExpectPrefixOfLongRun(session->Frames()));
    session.reset();
}

// Reads texts of every committed frame while the worker appends, one by one
// and a batch at a time, checking that each committed frame has texts and a
// row in an export of the moment.
TEST(ThreadingReaders, TextsAndExportWhileTheWorkerAppends) {
    const DccSignal& signal = LongSignal();
    auto capture = GrowingCapture(signal, 0);
    auto session = ConfiguredSession();
    session->AttachCapture(DataChannel(), capture);
    session->Start();

    std::atomic<bool> done{false};
    std::atomic<int> emptyTexts{0};
    std::atomic<int> framesOutOfOrder{0};
    std::atomic<int> batches{0};  // read by the pump-like reader below
    std::vector<std::thread> threads;
    // Ends and joins every thread however the test body leaves.
    struct Joiner {
        std::atomic<bool>& done;
        std::vector<std::thread>& threads;
        ~Joiner() {
            done = true;
            for (std::thread& t : threads) t.join();
        }
    } joiner{done, threads};
    threads.emplace_back([&] {
        while (!done.load()) {
            const U64 count = session->FrameCount();
            for (U64 i = count > 8 ? count - 8 : 0; i < count; ++i) {
                if (session->BubbleTexts(i, Hexadecimal).empty()) ++emptyTexts;
                if (session->FrameTableTexts(i, Decimal).empty()) ++emptyTexts;
            }
        }
    });
    // As the program's output pump reads: a batch at a time from the run's
    // first moment, while the worker, which has just named its bubble
    // channel, waits for the first edges.
    threads.emplace_back([&] {
        while (!done.load()) {
            ++batches;
            session->ReadResults([&](hostside::ResultsBatch& batch) {
                const U64 count = batch.FrameCount();
                for (U64 i = count > 8 ? count - 8 : 0; i < count; ++i) {
                    if (batch.LongestBubbleText(i, Hexadecimal).empty()) ++emptyTexts;
                    if (batch.TableText(i, Decimal).empty()) ++emptyTexts;
                }
            });
        }
    });
    threads.emplace_back([&] {
        while (batches.load() < 1000 && !done.load()) std::this_thread::yield();
        AppendRest(*capture, signal, 977);
    });
    threads.emplace_back([&] {
        while (!done.load()) {
            const std::vector<Frame> seen = session->Frames();
            for (std::size_t i = 1; i < seen.size(); ++i) {
                if (seen[i].startSample <= seen[i - 1].endSample) ++framesOutOfOrder;
            }
            session->Markers();
        }
    });
    // A host offers the export once a run has results.
    ASSERT_TRUE(WaitForFrames(*session, 1));
    const ScratchDir dir;
    const std::string path = (dir / "export.csv").string();
    std::vector<std::size_t> exportedLines;
    std::vector<U64> framesBeforeExport;
    for (int round = 0; round < 5; ++round) {
        framesBeforeExport.push_back(session->FrameCount());
        session->Export(path, Hexadecimal);
        std::ifstream in(path);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        exportedLines.push_back(lines);
    }
    ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
    done = true;
    session->Stop();

    EXPECT_EQ(emptyTexts.load(), 0);
    EXPECT_EQ(framesOutOfOrder.load(), 0);
    // An export holds at least every frame committed before it began (one
    // line each, beside its heading).
    for (std::size_t i = 0; i < exportedLines.size(); ++i) {
        EXPECT_GE(exportedLines[i], framesBeforeExport[i]) << "export " << i;
    }
    const std::vector<Frame> all = session->Frames();
    EXPECT_EQ(all.size(), std::size_t{LongPackets} * FramesPerPacket);
    ExpectPrefixOfLongRun(all);
}

// The texts built ahead on workers are the texts the reader would build
// itself, frame by frame, while the run grows under both and the reader frees
// what it has passed on: short stretches (many hand-overs) with and without
// workers, in every base, on packets with good and wrong checksums.
TEST(ThreadingTexts, BuiltAheadOnWorkersAreTheReadersOwn) {
    DccSignal signal(1'000'000);
    signal.Ones(4);
    for (unsigned i = 0; i < 3'000; ++i) {
        signal.Packet(i % 7 == 0 ? 10 : 14,
                      {static_cast<U8>(i % 128), static_cast<U8>(i * 37 % 256),
                       static_cast<U8>(i % 5 == 0 ? 0x55 : (i % 128) ^ (i * 37 % 256))});
    }
    signal.Ones(4);
    for (const unsigned workers : {0u, 1u, 3u}) {
        for (const DisplayBase base : {Hexadecimal, Decimal, Binary, Ascii, AsciiHex}) {
            SCOPED_TRACE("workers " + std::to_string(workers) + ", base " +
                         std::to_string(static_cast<int>(base)));
            auto capture = GrowingCapture(signal, 0);
            auto session = ConfiguredSession();
            session->AttachCapture(DataChannel(), capture);
            session->Start();
            std::atomic<bool> appended{false};
            std::thread appender([&] {
                AppendRest(*capture, signal, 501);
                appended = true;
            });
            hostside::BatchTexts texts(base, true, true, 7, workers);
            U64 passed = 0;
            U64 mismatches = 0;
            const auto drain = [&] {
                session->ReadResults([&](hostside::ResultsBatch& batch) {
                    for (; passed < batch.FrameCount(); ++passed) {
                        if (!texts.Holds(passed)) texts.Reach(batch, passed);
                        if (texts.Bubble(passed) != batch.LongestBubbleText(passed, base) ||
                            texts.Table(passed) != batch.TableText(passed, base)) {
                            ++mismatches;
                        }
                    }
                    texts.Settle();
                });
                session->ReleaseResultsBelow(passed, session->MarkerCount());
            };
            while (!appended.load()) drain();
            appender.join();
            ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
            drain();
            session->Stop();
            EXPECT_GT(passed, U64{3'000} * 3);
            EXPECT_EQ(passed, session->FrameCount());
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

TEST(ThreadingRestart, ASecondRunRightAfterAStopStartsFromNothing) {
    auto session = ConfiguredSession();
    session->Stop();  // stopping before any run is harmless
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The first run is cut short at various points, even before it starts.
        session->AttachCapture(DataChannel(), LongSignal().ToCapture());
        session->Start();
        if (round % 2 == 1) WaitForFrames(*session, 1);
        if (round % 4 < 2) session->Stop();  // otherwise Start stops it itself
        session->AttachCapture(DataChannel(), Packets(2).ToCapture());
        session->Start();
        ASSERT_TRUE(session->WaitUntilIdle(HangGuard));
        EXPECT_EQ(session->WorkerFailure(), "");
        ASSERT_EQ(FrameViewsOf(session->Frames()), ReferenceFrames(2));
    }
}

TEST(ThreadingRestart, TwoAnalyzersRunSideBySide) {
    auto first = ConfiguredSession();
    auto second = ConfiguredSession();
    first->AttachCapture(DataChannel(), LongSignal().ToCapture());
    second->AttachCapture(DataChannel(), Packets(2).ToCapture());
    first->Start();
    second->Start();
    ASSERT_TRUE(second->WaitUntilIdle(HangGuard));
    ASSERT_TRUE(first->WaitUntilIdle(HangGuard));
    first->Stop();
    second->Stop();
    EXPECT_EQ(first->FrameCount(), std::size_t{LongPackets} * FramesPerPacket);
    EXPECT_EQ(FrameViewsOf(second->Frames()), ReferenceFrames(2));
}

}  // namespace
