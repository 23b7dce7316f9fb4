// One packet-list fuzz case: fuzz bytes as the text of a `simulate --packets`
// list, read by the list reader, sent by the simulated command station at
// 1 MHz and decoded by the plug-in.
//
// A list may be refused only at a line it has, with a message. A list read
// whole must give edges in order inside the signal's length; and when every
// packet has the 10 preamble bits a decoder needs, the plug-in must decode
// exactly the packets sent: each preamble's bit count, each byte, the
// error-detection byte, none flagged.
// Header-only so that the fuzz target and the regression test share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "DecoderFuzzCase.h"
#include "hostside/AnalyzerSession.h"
#include "packets/PacketList.h"
#include "packets/TrackSignal.h"
#include "vocabulary/FrameKind.h"

namespace fuzzcase {

// Sends beyond this are not made: a run stays short whatever `repeat` says.
inline constexpr std::size_t MostSends = 48;
inline constexpr unsigned DecodablePreambleBits = 10;

struct SentPacket {
    std::vector<std::uint8_t> bytes;  // without the error-detection byte
    unsigned preambleBits = 0;
};

// The packets the list sends, in order, up to MostSends; a fault text when
// the reader breaks a rule, with `refused` set when it refused the list.
inline std::string ReadList(const std::uint8_t* data, std::size_t size,
                            std::vector<SentPacket>& sent, bool& refused) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::istringstream in(text);
    packets::PacketListReader reader(in);
    refused = false;
    try {
        packets::ListedPacket packet;
        while (sent.size() < MostSends && reader.Next(packet)) {
            if (packet.bytes.empty()) return "a packet of no bytes was read";
            if (packet.repeat == 0) return "a packet to send 0 times was read";
            const unsigned bits = packet.preambleBits ? packet.preambleBits
                                                      : packets::TrackSignal::DefaultPreambleBits;
            for (unsigned i = 0; i < packet.repeat && sent.size() < MostSends; ++i) {
                sent.push_back({packet.bytes, bits});
            }
        }
    } catch (const packets::PacketListError& error) {
        refused = true;
        if (error.line == 0 || error.line > lines) {
            return "refused at line " + std::to_string(error.line) + " of a list of " +
                   std::to_string(lines);
        }
        if (std::string(error.what()).empty()) return "refused without a message";
    }
    return {};
}

inline std::string BuildSignal(const std::vector<SentPacket>& sent, WidthInput& input) {
    packets::TrackSignal signal(1'000'000);
    input.sampleRateHz = signal.SampleRate();
    bool ordered = true;
    for (const SentPacket& packet : sent) {
        signal.AddPacket(packet.bytes, packet.preambleBits, [&](std::uint64_t sample) {
            if (!input.edges.empty() && sample <= input.edges.back()) ordered = false;
            input.edges.push_back(sample);
        });
    }
    if (!ordered) return "the track signal's edges are out of order";
    if (!input.edges.empty() && signal.Length() <= input.edges.back()) {
        return "the track signal ends before its last edge";
    }
    return {};
}

// The plug-in's frames against the packets sent, one by one.
inline std::string CheckDecodedAsSent(const std::vector<SentPacket>& sent,
                                      const std::vector<Frame>& frames) {
    std::size_t at = 0;
    auto next = [&](U64 kind, U64 value, std::size_t packet) -> std::string {
        const std::string where =
            "packet " + std::to_string(packet) + ", frame " + std::to_string(at);
        if (at >= frames.size()) return where + ": missing";
        const Frame& frame = frames[at++];
        if (frame.frameKind != kind || frame.dataValue != value || frame.frameFlags != 0) {
            std::ostringstream text;
            text << where << ": " << FrameKind::Word(frame.frameKind, "?") << " value "
                 << frame.dataValue << " flags " << unsigned{frame.frameFlags} << ", sent "
                 << FrameKind::Word(kind, "?") << " value " << value;
            return text.str();
        }
        return {};
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        std::string fault = next(FrameKind::Preamble, sent[i].preambleBits, i);
        std::uint8_t check = 0;
        for (std::uint8_t byte : sent[i].bytes) {
            if (fault.empty()) fault = next(FrameKind::Data, byte, i);
            check = static_cast<std::uint8_t>(check ^ byte);
        }
        if (fault.empty()) fault = next(FrameKind::Checksum, check, i);
        if (!fault.empty()) return fault;
    }
    if (at != frames.size()) return std::to_string(frames.size() - at) + " frames more than sent";
    return {};
}

inline std::string SendListAndCheck(hostside::AnalyzerSession& session, const std::uint8_t* data,
                                    std::size_t size) {
    std::vector<SentPacket> sent;
    bool refused = false;
    if (std::string fault = ReadList(data, size, sent, refused); !fault.empty() || refused) {
        return fault;
    }
    WidthInput input;
    if (std::string fault = BuildSignal(sent, input); !fault.empty()) return fault;
    RunOutput out;
    if (std::string fault = Run(session, input, false, out); !fault.empty()) return fault;
    const bool decodable = std::all_of(sent.begin(), sent.end(), [](const SentPacket& packet) {
        return packet.preambleBits >= DecodablePreambleBits;
    });
    return decodable ? CheckDecodedAsSent(sent, out.frames) : std::string();
}

}  // namespace fuzzcase
