/*
 * Runs a capture through the plug-in: Decode creates a session, configures it, runs it until idle
 * and collects the result, so each step relies on the one before. Sessions are built on the single
 * library object that Plugin() returns. DecodeResult derives its comparable views from the
 * collected frames and markers on request, and the PrintTo overloads supply GoogleTest's text for
 * failed comparisons.
 */
#include "support/PluginHarness.h"

#include <gtest/gtest.h>

#include <chrono>

#include "vocabulary/FrameKind.h"

namespace {

const char* KindName(U64 kind) {
    return FrameKind::Word(kind, "UnknownKind");
}

// A decoding run of a test signal takes milliseconds; this only catches a hang.
constexpr std::chrono::seconds IdleTimeout{60};

}  // namespace

// The local static is built on the first call, under C++'s thread-safe initialization; if its
// constructor throws, the next call tries again.
const hostside::PluginLibrary& Plugin() {
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    return library;
}

Channel DataChannel() {
    return Channel(0, 0, DigitalChannel);
}

FrameView FrameView::Of(const Frame& frame) {
    return FrameView{frame.startSample, frame.endSample, frame.dataValue, frame.frameKind,
                     frame.frameFlags};
}

std::vector<FrameView> DecodeResult::FrameViews() const {
    std::vector<FrameView> views;
    for (const Frame& frame : frames) views.push_back(FrameView::Of(frame));
    return views;
}

std::vector<MarkerView> DecodeResult::MarkerViews() const {
    std::vector<MarkerView> views;
    for (const hostside::Marker& marker : markers) views.push_back({marker.sample, marker.type});
    return views;
}

std::vector<U64> DecodeResult::MarkerSamples(MarkerType type) const {
    std::vector<U64> samples;
    for (const hostside::Marker& marker : markers) {
        if (marker.type == type) samples.push_back(marker.sample);
    }
    return samples;
}

std::vector<Event> DecodeResult::Events() const {
    std::vector<Event> events;
    std::size_t nextMarker = 0;
    // Runs one step past the last frame so that markers placed after it still come out. With two
    // frames and markers whose framesBefore is 0 and 2, the result is marker, frame 0, frame 1,
    // marker. The merge never looks back, so it relies on framesBefore not decreasing along
    // markers.
    for (std::size_t frame = 0; frame <= frames.size(); ++frame) {
        while (nextMarker < markers.size() && markers[nextMarker].framesBefore <= frame) {
            events.push_back(Event::OfMarker(markers[nextMarker].sample, markers[nextMarker].type));
            ++nextMarker;
        }
        if (frame < frames.size()) events.push_back(Event::OfFrame(FrameView::Of(frames[frame])));
    }
    return events;
}

std::unique_ptr<hostside::AnalyzerSession> NewSession() {
    return std::make_unique<hostside::AnalyzerSession>(Plugin());
}

void ConfigureSession(hostside::AnalyzerSession& session, bool strict) {
    const std::vector<hostside::ControlInfo> controls = session.Controls();
    // Controls are matched by kind, not by position or label: every channel chooser gets the same
    // channel, every check box the same value, and other kinds keep theirs.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == SettingInterfaceKind::ChannelChooser) {
            session.SetChannelControl(i, DataChannel());
        } else if (controls[i].kind == SettingInterfaceKind::CheckBox) {
            session.SetBoolControl(i, strict);
        }
    }
    session.ApplySettings();
}

void RunUntilIdle(hostside::AnalyzerSession& session, std::shared_ptr<hostside::Capture> capture) {
    session.SetSampleRate(capture->SampleRate());
    session.AttachCapture(DataChannel(), capture);
    session.Start();
    // ADD_FAILURE does not stop the test, so after a time-out the worker's failure is still read
    // and Decode still collects what there is.
    if (!session.WaitUntilIdle(IdleTimeout)) {
        ADD_FAILURE() << "the decoding run did not consume every edge within "
                      << IdleTimeout.count() << " s";
    }
    const std::string failure = session.WorkerFailure();
    if (!failure.empty()) ADD_FAILURE() << "the worker thread ended with: " << failure;
}

DecodeResult Collect(std::unique_ptr<hostside::AnalyzerSession> session) {
    DecodeResult result;
    result.frames = session->Frames();
    result.markers = session->Markers();
    // Moved last, because the two reads above go through this pointer.
    result.session = std::move(session);
    return result;
}

DecodeResult Decode(std::shared_ptr<hostside::Capture> capture, bool strict) {
    auto session = NewSession();
    ConfigureSession(*session, strict);
    RunUntilIdle(*session, std::move(capture));
    return Collect(std::move(session));
}

DecodeResult Decode(const DccSignal& signal, bool strict) {
    return Decode(signal.ToCapture(), strict);
}

// Sample positions print in decimal and only value and flags in hex. std::dec restores the stream
// for whatever is printed next, such as the typeTag that the Frame overload appends.
void PrintTo(const FrameView& frame, std::ostream* os) {
    *os << KindName(frame.kind) << "(kind " << frame.kind << ") [" << frame.start << ".."
        << frame.end << "] value 0x" << std::hex << frame.value << " flags 0x"
        << unsigned{frame.flags} << std::dec;
}

void PrintTo(const Frame& frame, std::ostream* os) {
    PrintTo(FrameView::Of(frame), os);
    *os << " typeTag " << unsigned{frame.typeTag};
}

void PrintTo(const MarkerView& marker, std::ostream* os) {
    *os << "marker " << marker.type << " @" << marker.sample;
}

void PrintTo(const Event& event, std::ostream* os) {
    if (event.isFrame) {
        PrintTo(event.frame, os);
    } else {
        PrintTo(event.marker, os);
    }
}

namespace hostside {
// Sits in the namespace of Marker because GoogleTest finds PrintTo by argument-dependent lookup.
void PrintTo(const Marker& marker, std::ostream* os) {
    *os << "marker " << marker.type << " @" << marker.sample << " on channel ("
        << marker.channel.deviceId << ", " << marker.channel.channelIndex << ", "
        << marker.channel.dataType << ") after " << marker.framesBefore << " frames";
}
}  // namespace hostside
