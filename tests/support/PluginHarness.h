// PluginHarness: decodes a signal with the real plug-in, loaded by path
// (RAILSNOOP_PLUGIN_PATH) through the host face exactly as the program does.
//
//   DecodeResult r = Decode(DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}));
//   EXPECT_EQ(r.FrameViews(), (std::vector<FrameView>{{1, 1624, 14, FrameKind::Preamble, 0},
//   ...})); EXPECT_EQ(r.Events(), ...);  // frames and markers in the order the decoder added them
//
// Decode makes a new analyzer session, sets the channel control to
// DataChannel() and the check box to `strict`, applies the settings, sets the
// capture's sample rate, attaches the capture, starts the run and waits until
// every edge is consumed. The session stays in the result (for strings,
// export, a second run); its frames and markers are copied out at idle.
//
// The plug-in library is loaded once for the whole test program (Plugin()).
// Printers for Frame, Marker, FrameView and Event make failing EXPECTs
// readable.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"
#include "hostside/PluginLibrary.h"
#include "support/DccSignal.h"

// The plug-in, loaded once per test program.
const hostside::PluginLibrary& Plugin();

// The channel the harness attaches captures to: device 0, channel 0, digital.
Channel DataChannel();

// A frame's fields that the decoder writes, comparable in one EXPECT_EQ.
struct FrameView {
    U64 start = 0;
    U64 end = 0;
    U64 value = 0;
    U64 kind = 0;
    U8 flags = 0;

    static FrameView Of(const Frame& frame);
    bool operator==(const FrameView&) const = default;
};

// A marker as a test compares it.
struct MarkerView {
    U64 sample = 0;
    MarkerType type = 0;

    bool operator==(const MarkerView&) const = default;
};

// One item the decoder handed the host: a frame or a marker.
struct Event {
    bool isFrame = false;
    FrameView frame;    // when isFrame
    MarkerView marker;  // otherwise

    static Event OfFrame(FrameView frame) { return Event{true, frame, {}}; }
    static Event OfMarker(U64 sample, MarkerType type) {
        return Event{false, {}, MarkerView{sample, type}};
    }
    bool operator==(const Event&) const = default;
};

struct DecodeResult {
    std::unique_ptr<hostside::AnalyzerSession> session;
    std::vector<Frame> frames;
    std::vector<hostside::Marker> markers;

    std::vector<FrameView> FrameViews() const;
    std::vector<MarkerView> MarkerViews() const;
    // Markers of one type, in the order placed.
    std::vector<U64> MarkerSamples(MarkerType type) const;
    // Frames and markers merged in the order they were added: a marker added
    // when n frames existed stands before frame n.
    std::vector<Event> Events() const;
};

// A fresh session on the plug-in, settings not yet touched.
std::unique_ptr<hostside::AnalyzerSession> NewSession();

// Sets the channel control to DataChannel() and the check box to strict,
// then applies them.
void ConfigureSession(hostside::AnalyzerSession& session, bool strict);

// Runs the session on capture (attached to DataChannel()) until idle and
// copies out frames and markers. Fails the test (ADD_FAILURE) on time-out
// or when the worker thread ended with an exception.
void RunUntilIdle(hostside::AnalyzerSession& session, std::shared_ptr<hostside::Capture> capture);

DecodeResult Decode(const DccSignal& signal, bool strict = false);
DecodeResult Decode(std::shared_ptr<hostside::Capture> capture, bool strict = false);

// Copies frames and markers out of a session that has run.
DecodeResult Collect(std::unique_ptr<hostside::AnalyzerSession> session);

void PrintTo(const Frame& frame, std::ostream* os);
void PrintTo(const FrameView& frame, std::ostream* os);
void PrintTo(const MarkerView& marker, std::ostream* os);
void PrintTo(const Event& event, std::ostream* os);
namespace hostside {
void PrintTo(const Marker& marker, std::ostream* os);
}
