// One decoder fuzz case: fuzz bytes read as half-bit widths, decoded by the real
// plug-in through the host face, and the rules every run of the decoder keeps.
//
// Input layout:
//   byte 0   bit 0 strict profile, bit 1 also run it streamed (edges appended
//            while the worker runs, compared with the whole-capture run),
//            bits 2..4 the sample rate (SampleRates below)
//   then     widths in samples: a byte below 0xE0 is that width (0 reads as
//            1: an edge needs a sample); a byte of 0xE0 or more and the two
//            after it make a long width, (byte & 0x1F) << 16 | b1 << 8 | b2.
// Header-only so that the fuzz target and the regression test share it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"
#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace fuzzcase {

inline constexpr U32 SampleRates[8] = {1'000'000, 1'500'000, 2'000'000, 1'000'000,
                                       500'000,   999'999,   4'000'000, 250'000};

struct WidthInput {
    U32 sampleRateHz = 1'000'000;
    bool strict = false;
    bool streamed = false;
    std::vector<U64> edges;  // sample of each edge; the capture starts high at 0
};

inline WidthInput ParseWidths(const std::uint8_t* data, std::size_t size) {
    WidthInput input;
    if (size == 0) return input;
    input.strict = data[0] & 1;
    input.streamed = data[0] & 2;
    input.sampleRateHz = SampleRates[(data[0] >> 2) & 7];
    U64 sample = 0;
    for (std::size_t i = 1; i < size; ++i) {
        U64 width = data[i];
        if (width >= 0xE0) {
            if (i + 2 >= size) break;
            width = (width & 0x1F) << 16 | U64{data[i + 1]} << 8 | data[i + 2];
            i += 2;
        }
        sample += width == 0 ? 1 : width;
        input.edges.push_back(sample);
    }
    return input;
}

// The whole decoding output of one run.
struct RunOutput {
    std::vector<Frame> frames;
    std::vector<hostside::Marker> markers;
};

inline void Configure(hostside::AnalyzerSession& session, bool strict) {
    const std::vector<hostside::ControlInfo> controls = session.Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == SettingInterfaceKind::ChannelChooser) {
            session.SetChannelControl(i, Channel(0, 0, DigitalChannel));
        } else if (controls[i].kind == SettingInterfaceKind::CheckBox) {
            session.SetBoolControl(i, strict);
        }
    }
    session.ApplySettings();
}

inline U64 TotalSamples(const WidthInput& input) {
    return input.edges.empty() ? 1 : input.edges.back() + 1;
}

// A run never takes this long on a fuzz input: reaching it means a hang.
inline constexpr std::chrono::seconds HangGuard{20};

// Decodes the input once; streamed feeds the capture in small pieces while
// the worker runs, so the cursor waits for growth at every piece boundary.
inline std::string Run(hostside::AnalyzerSession& session, const WidthInput& input, bool streamed,
                       RunOutput& out) {
    auto capture = std::make_shared<hostside::Capture>(input.sampleRateHz, BitHigh);
    Configure(session, input.strict);
    session.SetSampleRate(input.sampleRateHz);
    if (!streamed) {
        if (!input.edges.empty()) capture->AppendEdges(input.edges.data(), input.edges.size());
        capture->ExtendTo(TotalSamples(input));
        capture->Complete();
    }
    session.AttachCapture(Channel(0, 0, DigitalChannel), capture);
    session.Start();
    if (streamed) {
        constexpr std::size_t Piece = 7;  // odd, so pieces split bits and bytes
        for (std::size_t at = 0; at < input.edges.size(); at += Piece) {
            const std::size_t count = std::min(Piece, input.edges.size() - at);
            capture->AppendEdges(input.edges.data() + at, count);
        }
        capture->ExtendTo(TotalSamples(input));
        capture->Complete();
    }
    const bool idle = session.WaitUntilIdle(HangGuard);
    session.Stop();
    if (!idle) return "the run did not go idle on a complete capture";
    const std::string failure = session.WorkerFailure();
    if (!failure.empty()) return "the worker thread ended with: " + failure;
    out.frames = session.Frames();
    out.markers = session.Markers();
    return {};
}

inline bool IsDecoderMarker(MarkerType type) {
    return type == OutOfProfileMarker || type == BitTimingMarker || type == ErrorMarker ||
           type == PacketEndMarker || type == StartBitMarker;
}

inline std::string Describe(const Frame& f, std::size_t index) {
    std::ostringstream text;
    text << "frame " << index << " [" << f.startSample << ".." << f.endSample << "] kind "
         << f.frameKind << " value " << f.dataValue << " flags " << unsigned{f.frameFlags};
    return text.str();
}

// Rules on frames alone: kinds, flags, order, and bytes only inside a packet.
inline std::string CheckFrames(const RunOutput& out, U64 totalSamples) {
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        const Frame& f = out.frames[i];
        if (f.frameKind > FrameKind::Checksum) return Describe(f, i) + ": kind outside 0..2";
        if (f.frameFlags != 0 && f.frameFlags != FrameErrorFlag) {
            return Describe(f, i) + ": flags neither 0 nor 0x80";
        }
        if (f.startSample > f.endSample) return Describe(f, i) + ": starts after it ends";
        if (f.endSample >= totalSamples) return Describe(f, i) + ": ends outside the capture";
        if (i > 0 && f.startSample <= out.frames[i - 1].endSample) {
            return Describe(f, i) + ": overlaps or precedes " + Describe(out.frames[i - 1], i - 1);
        }
        const bool isByte = f.frameKind != FrameKind::Preamble;
        if (isByte && (i == 0 || out.frames[i - 1].frameKind == FrameKind::Checksum)) {
            return Describe(f, i) + ": a byte frame with no preamble or byte before it";
        }
        if (f.frameKind == FrameKind::Data && f.frameFlags != 0) {
            return Describe(f, i) + ": a data frame carries an error flag";
        }
        if (f.frameKind == FrameKind::Checksum && f.frameFlags == 0 && f.dataValue > 0xFF) {
            return Describe(f, i) + ": a correct checksum holds more than a byte";
        }
    }
    return {};
}

// Rules on markers: known types, inside the capture, and a start bit marker
// between every byte frame and the frame before it.
inline std::string CheckMarkers(const RunOutput& out, U64 totalSamples) {
    std::vector<bool> startBitBefore(out.frames.size() + 1, false);
    for (const hostside::Marker& m : out.markers) {
        std::ostringstream where;
        where << "marker " << m.type << " at " << m.sample << " after " << m.framesBefore
              << " frames";
        if (!IsDecoderMarker(m.type)) return where.str() + ": not a type the decoder places";
        if (m.sample >= totalSamples) return where.str() + ": outside the capture";
        if (m.framesBefore > out.frames.size()) return where.str() + ": after frames never added";
        if (m.type == StartBitMarker) startBitBefore[m.framesBefore] = true;
    }
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        if (out.frames[i].frameKind != FrameKind::Preamble && !startBitBefore[i]) {
            return Describe(out.frames[i], i) + ": no start bit marker before this byte";
        }
    }
    return {};
}

inline bool SameOutput(const RunOutput& a, const RunOutput& b) {
    if (a.frames.size() != b.frames.size() || a.markers.size() != b.markers.size()) return false;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const Frame& x = a.frames[i];
        const Frame& y = b.frames[i];
        if (x.startSample != y.startSample || x.endSample != y.endSample ||
            x.dataValue != y.dataValue || x.frameKind != y.frameKind ||
            x.frameFlags != y.frameFlags) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.markers.size(); ++i) {
        const hostside::Marker& x = a.markers[i];
        const hostside::Marker& y = b.markers[i];
        if (x.sample != y.sample || x.type != y.type || x.framesBefore != y.framesBefore) {
            return false;
        }
    }
    return true;
}

// Asks for every text of the first frames and exports the run, so the
// strings and the export read each kind of frame the decoder made.
inline void ReadTexts(hostside::AnalyzerSession& session, std::size_t frameCount) {
    const std::size_t shown = std::min<std::size_t>(frameCount, 64);
    for (std::size_t i = 0; i < shown; ++i) {
        for (DisplayBase base : {Binary, Decimal, Hexadecimal, Ascii, AsciiHex}) {
            session.BubbleTexts(i, base);
            session.FrameTableTexts(i, base);
        }
    }
    session.Export("/dev/null", Hexadecimal);
}

// Runs one fuzz input; returns what went wrong, or an empty string.
inline std::string DecodeAndCheck(hostside::AnalyzerSession& session, const std::uint8_t* data,
                                  std::size_t size) {
    const WidthInput input = ParseWidths(data, size);
    RunOutput whole;
    std::string fault = Run(session, input, false, whole);
    if (fault.empty()) fault = CheckFrames(whole, TotalSamples(input));
    if (fault.empty()) fault = CheckMarkers(whole, TotalSamples(input));
    if (!fault.empty()) return fault;
    ReadTexts(session, whole.frames.size());
    if (!input.streamed) return {};
    RunOutput streamed;
    fault = Run(session, input, true, streamed);
    if (fault.empty() && !SameOutput(whole, streamed)) {
        fault = "the capture fed in pieces decoded differently from the whole capture";
    }
    return fault;
}

}  // namespace fuzzcase
