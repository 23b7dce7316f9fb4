// The run's timing measurement on a thread of its own, fed by the capture's
// tap: it measures exactly what measuring on the reader's thread measured,
// however the edges come and however far behind it runs; the fault notes
// wait for it, so a marker still gets its numbers when the measurement is
// held back behind the plug-in; and what it throws reaches the reader and the
// pass.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostside/Capture.h"
#include "run/FaultNotes.h"
#include "run/MeasuringThread.h"
#include "run/RunTap.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"
#include "timing/DecoderWindows.h"
#include "timing/FaultLog.h"
#include "timing/TimingAnalyzer.h"
#include "timing/TimingJson.h"

namespace {

using app::FaultNotes;
using app::MeasuringThread;
using app::RunTap;

constexpr U32 Rate = 1'000'000;

// Good packets with faults between them: a one bit's halves too far apart,
// halves of two classes, a half-bit no window holds, a short preamble.
DccSignal FaultySignal(unsigned goodPackets) {
    DccSignal signal(Rate);
    signal.Half(200);
    for (unsigned i = 0; i < goodPackets; ++i) {
        signal.Packet(14, {0x03, static_cast<U8>(i), static_cast<U8>(0x03 ^ i)});
        if (i % 50 == 10) signal.Ones(12).Halves({58, 66}).Zero().Byte(0x03).One();
        if (i % 50 == 20) signal.Ones(14).Zero().Byte(0x03).Halves({58, 100}).One();
        if (i % 50 == 30) signal.Ones(14).Zero().Halves({74, 100}).Byte(0x03).One();
        if (i % 50 == 40) signal.Ones(8).Zero().Byte(0x05).Zero().Byte(0x05).One();
    }
    return signal;
}

std::string Report(const timing::TimingAnalyzer& analyzer) {
    std::ostringstream out;
    timing::WriteTimingJson(analyzer, timing::ReportContext{}, out);
    return out.str();
}

std::shared_ptr<hostside::Capture> TappedCapture(std::shared_ptr<RunTap> tap) {
    auto capture = std::make_shared<hostside::Capture>(Rate, BitHigh);
    capture->SetEdgeTap(std::move(tap));
    return capture;
}

// Batches of odd sizes, across the ring's end many times, with the
// measurement slowed at every stretch so that the tap waits for room.
TEST(MeasuringThread, MeasuresWhatTheReadersThreadMeasuredHoweverTheEdgesCome) {
    const DccSignal signal = FaultySignal(4000);
    const std::vector<U64>& edges = signal.Edges();
    ASSERT_GT(edges.size(), 2 * MeasuringThread::Stretches * MeasuringThread::StretchEdges);
    timing::TimingAnalyzer direct(Rate);
    direct.Feed(edges.data(), edges.size());
    direct.Finish(signal.Here() + 1);

    for (const std::size_t batch : {std::size_t{1}, std::size_t{997},
                                    MeasuringThread::StretchEdges + 3, edges.size()}) {
        SCOPED_TRACE(batch);
        timing::TimingAnalyzer threaded(Rate);
        MeasuringThread measuring(threaded, nullptr, nullptr);
        measuring.SetHoldBack([] { std::this_thread::yield(); });
        const auto capture = TappedCapture(std::make_shared<RunTap>(std::nullopt, &measuring));
        for (std::size_t at = 0; at < edges.size(); at += batch) {
            capture->AppendEdges(edges.data() + at, std::min(batch, edges.size() - at));
        }
        capture->ExtendTo(signal.Here() + 1);
        capture->Complete();
        measuring.Join();
        EXPECT_EQ(measuring.Fed(), edges.size());
        EXPECT_EQ(Report(threaded), Report(direct));
    }
}

// The marker notes as an output that shows them gets them.
class NoteRecorder : public app::Output {
public:
    void WriteMarker(const hostside::Marker& marker) override { notes.push_back({marker, ""}); }
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override {
        notes.push_back({marker, std::string(note)});
    }
    void WriteSummary(const app::Summary&) override {}

    std::vector<std::pair<hostside::Marker, std::string>> notes;
};

// The measurement is held back until someone waits for it: the fault notes
// must wait once a batch, or the records of the plug-in's markers are not
// there yet and the faults come out without their numbers. With the edges
// already in the capture, nothing but that wait lets the measurement go on.
TEST(MeasuringThread, FaultNotesWaitForTheMeasurementHeldBackBehindThePlugin) {
    const DccSignal signal = FaultySignal(200);
    ASSERT_LT(signal.Edges().size(),
              MeasuringThread::Stretches * MeasuringThread::StretchEdges);  // all fit the ring
    const DecodeResult decoded = Decode(signal);
    timing::TimingAnalyzer analyzer(Rate, timing::StandardProfileWindows(Rate));
    timing::FaultLog log(Rate);
    analyzer.SetFaultLog(&log);
    MeasuringThread measuring(analyzer, nullptr, &log);
    std::atomic<bool> markersWritten{false};
    bool let = false;  // the measuring thread's own
    measuring.SetHoldBack([&] {
        while (!let && !log.ConsumerWaiting() && !markersWritten.load()) std::this_thread::yield();
        let = true;
    });
    const auto capture = TappedCapture(std::make_shared<RunTap>(std::nullopt, &measuring));
    capture->AppendEdges(signal.Edges().data(), signal.Edges().size());
    capture->Complete();

    NoteRecorder shown;
    FaultNotes notes(shown);
    FaultNotes::Taker taker(notes, notes, log, timing::StandardProfileUs);
    taker.SetMeasuring(*capture, measuring);
    for (const hostside::Marker& marker : decoded.markers) taker.WriteMarker(marker);
    taker.EndBatch();
    markersWritten.store(true);
    measuring.Join();

    // The taker hands each marker on (to the notes, here), which note it.
    unsigned timingMarkers = 0, measured = 0;
    for (const auto& [marker, note] : shown.notes) {
        if (marker.type != 3 && marker.type != 7 && marker.type != 9) continue;
        const bool numbers = note.find("µs") != std::string::npos;
        if (marker.type == 3 || marker.type == 7) {
            ++timingMarkers;
            EXPECT_TRUE(numbers) << "marker " << marker.type << " at " << marker.sample << ": '"
                                 << note << "'";
        }
        measured += numbers ? 1 : 0;
    }
    EXPECT_GE(timingMarkers, 4u);
    EXPECT_GT(measured, timingMarkers);  // and the errors of half-bits
}

// Memory that runs out on the measuring thread ends the reading as it did
// on the reader's thread (the tap throws it there), the tap never waits on a
// measurement that has ended, and the pass hears of it when it joins.
TEST(MeasuringThread, WhatTheMeasurementThrowsReachesTheReaderAndThePass) {
    const DccSignal signal = FaultySignal(4000);
    const std::vector<U64>& edges = signal.Edges();
    timing::TimingAnalyzer analyzer(Rate);
    MeasuringThread measuring(analyzer, nullptr, nullptr);
    measuring.SetHoldBack([] { throw std::bad_alloc(); });
    const auto capture = TappedCapture(std::make_shared<RunTap>(std::nullopt, &measuring));
    // Until the measuring thread has failed the tap takes the edges; from
    // then on every batch throws, more edges than the ring holds included.
    bool thrown = false;
    for (int i = 0; i < 1000 && !thrown; ++i) {
        try {
            capture->AppendEdges(edges.data() + i, 1);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        if (!thrown) measuring.AwaitFed(~U64{0});  // returns once the thread has ended
    }
    EXPECT_TRUE(thrown);
    const U64 stored = capture->EdgeCount();
    EXPECT_THROW(capture->AppendEdges(edges.data() + stored, edges.size() - stored),
                 std::bad_alloc);
    EXPECT_EQ(capture->EdgeCount(), stored);
    capture->Fail("out of memory");  // as the reader does; its Finish does not throw
    EXPECT_THROW(measuring.Join(), std::bad_alloc);
    EXPECT_EQ(measuring.Fed(), 0u);
}

// A pass that ends on an error never finishes the tap: the thread still
// ends, with edges handed and not measured.
TEST(MeasuringThread, EndsWithoutFinishWhenThePassBreaksOff) {
    const DccSignal signal = FaultySignal(50);
    timing::TimingAnalyzer analyzer(Rate);
    auto measuring = std::make_unique<MeasuringThread>(analyzer, nullptr, nullptr);
    const auto capture = TappedCapture(std::make_shared<RunTap>(std::nullopt, measuring.get()));
    capture->AppendEdges(signal.Edges().data(), signal.Edges().size());
    measuring->AwaitFed(signal.Edges().size());
    EXPECT_EQ(measuring->Fed(), signal.Edges().size());
    measuring.reset();  // joins, though the capture is never completed
}

}  // namespace
