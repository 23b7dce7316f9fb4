// Everything a view page shows of one run, in plain numbers and texts: the
// trace's edges, the plug-in's frames with their strings in every number
// base, its markers, and the packets the program made of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace view {

// The number bases a page can switch between, in the plug-in's order.
inline constexpr std::size_t BaseCount = 5;
inline constexpr std::array<const char*, BaseCount> BaseNames = {"bin", "dec", "hex", "ascii",
                                                                 "asciihex"};

// The texts of one base: the bubble strings as the plug-in gives them, and the
// table text of the value.
struct FrameTexts {
    std::vector<std::string> bubbles;
    std::string value;
};

// Frames with the same kind, flags and value have the same strings: the page
// stores them once, as a frame type.
struct FrameType {
    std::uint64_t kind = 0;
    bool flagged = false;
    std::string kindWord;
    std::array<FrameTexts, BaseCount> texts;
};

struct ViewFrame {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t type = 0;  // index into ViewModel::frameTypes
};

struct ViewMarker {
    std::uint64_t sample = 0;
    std::uint32_t type = 0;  // the plug-in's marker type number
};

struct MarkerKind {
    std::uint32_t type = 0;
    std::string name;
};

// A packet's texts, each an index into ViewModel::packetTexts: a long
// capture's packets say the same few things over and over, and a page holds
// hundreds of thousands of them.
struct ViewPacket {
    enum Text { Kind, Address, Meaning, Bytes, Faults, TextCount };
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // What sort of packet (for the kind filter); its address (empty when it
    // has none); what it says (its bytes when nothing more is known); its
    // bytes, the checksum byte included; its faults (empty when none).
    std::array<std::uint32_t, TextCount> texts{};
};

// Samples [start, end) of something the timing marks: a cutout, a glitch.
struct SampleSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// One byte the detector saw in a cutout, with what its 4-of-8 code stands for.
struct ViewCode {
    std::uint64_t start = 0;  // its start bit
    std::uint64_t end = 0;    // the end of its stop bit
    std::uint8_t channel = 1;
    std::uint8_t code = 0;
    std::string symbol;  // "12", "ack", "nack", "busy", "invalid"; ", framing" appended
    bool bad = false;    // not a valid code, or a framing error
};

// One RailCom cutout as the detector read it.
struct ViewAnswer {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string text;  // the datagrams in words and the faults, as decode says them
    bool faulty = false;
    std::vector<ViewCode> codes;
};

// Samples [start, end) of the trace where more edges lie than the page keeps
// one by one: count of them, and the narrowest and widest pulse (in samples)
// that ends inside.
struct DenseBlock {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t count = 0;
    std::uint64_t narrowest = 0;
    std::uint64_t widest = 0;
};

// The edges inside a window, as the run gathered them (EdgeSummary.h).
class EdgeSummary;

struct ViewModel {
    std::string title;  // the capture's name
    std::uint32_t sampleRateHz = 0;
    // The window shown, in samples of the capture: [firstSample, endSample).
    std::uint64_t firstSample = 0;
    std::uint64_t endSample = 0;
    bool levelAtFirst = false;  // the signal's level at firstSample
    std::uint32_t defaultBase = 2;
    const EdgeSummary* edges = nullptr;  // null: none; must outlive the page's writing
    std::vector<FrameType> frameTypes;
    std::vector<ViewFrame> frames;  // in order of start
    std::vector<MarkerKind> markerKinds;
    std::vector<ViewMarker> markers;   // in order of sample
    std::vector<ViewPacket> packets;   // in order of start
    std::vector<std::string> packetTexts;  // each text of the packets once
    std::vector<SampleSpan> cutouts;   // RailCom cutouts after end bits, in order
    std::vector<SampleSpan> glitches;  // pulses too short to be half-bits, in order
    // The glitches after those, too many to mark each: counted in stretches.
    std::vector<DenseBlock> glitchBlocks;
    // Whether the run read the decoders' answers (a detector or the rails):
    // only then has the page a RailCom lane.
    bool answersRead = false;
    std::vector<ViewAnswer> answers;  // in order of start
    // Rails P and N inside the window, when the track was read from them
    // (null: it was not), with their levels at firstSample.
    const EdgeSummary* railP = nullptr;
    const EdgeSummary* railN = nullptr;
    bool railPAtFirst = false;
    bool railNAtFirst = false;
    std::string timingPicture;         // an SVG of the half-bit histograms; may be empty
    // What the page cannot show of this capture, and why (a rate below the
    // plug-in's); empty when it shows everything.
    std::string readerNote;
};

}  // namespace view
