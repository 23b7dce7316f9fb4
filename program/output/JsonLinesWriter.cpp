#include "output/JsonLinesWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "output/AnswerJson.h"
#include "output/CaptureHeader.h"
#include "output/Summary.h"
#include "packets/PacketJson.h"

namespace app {

// Each byte as JSON spells it: the usual escapes, and control bytes and the
// plug-in's 8-bit bytes above ASCII (its texts are not UTF-8) as the character
// of that number.
void AppendJsonString(std::string_view text, std::string& out) {
    out += '"';
    // The stretches that need no escape (nearly all of every text) go in whole.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* at = run; at < end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') continue;
        out.append(run, at);
        run = at + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
        }
    }
    out.append(run, end);
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(text, out);
    return out;
}

void JsonLinesWriter::WriteStart(const CaptureHeader& header) {
    buffer.Append(CaptureHeaderJson(header));
    buffer.Append("\n");
    buffer.Flush();
}

namespace {

// One line built on the stack with the pieces' lengths known to the compiler,
// then appended once: a frame's or marker's line costs no call per piece.
class JsonLine {
public:
    static constexpr std::size_t Room = 192;
    template <std::size_t N>
    void Literal(const char (&text)[N]) {
        std::memcpy(at, text, N - 1);
        at += N - 1;
    }
    void Number(U64 value) { at = std::to_chars(at, line + Room, value).ptr; }
    void Word(std::string_view word) {
        std::memcpy(at, word.data(), word.size());
        at += word.size();
    }
    std::string_view View() const { return {line, static_cast<std::size_t>(at - line)}; }

private:
    char line[Room];
    char* at = line;
};

// A frame's line before its text, but for the kind word: 61 bytes of keys,
// four numbers of at most 20 digits and the flags' 3.
constexpr std::size_t FrameLineFixed = 61 + 4 * 20 + 3;

}  // namespace

void JsonLinesWriter::WriteFrame(const FrameView& view) {
    const Frame& frame = view.frame;
    const std::string_view kind = KindWord(frame.frameKind);
    JsonLine line;
    if (kind.size() > JsonLine::Room - FrameLineFixed) {
        // No kind word is this long; spelled out the long way should one be.
        buffer.Append("{\"frame\":");
        buffer.AppendNumber(view.index);
        buffer.Append(",\"start\":");
        buffer.AppendNumber(frame.startSample);
        buffer.Append(",\"end\":");
        buffer.AppendNumber(frame.endSample);
        buffer.Append(",\"kind\":\"");
        buffer.Append(kind);
        buffer.Append("\",\"value\":");
        buffer.AppendNumber(frame.dataValue);
        buffer.Append(",\"flags\":");
        buffer.AppendNumber(frame.frameFlags);
        buffer.Append(",\"text\":");
    } else {
        line.Literal("{\"frame\":");
        line.Number(view.index);
        line.Literal(",\"start\":");
        line.Number(frame.startSample);
        line.Literal(",\"end\":");
        line.Number(frame.endSample);
        line.Literal(",\"kind\":\"");
        line.Word(kind);
        line.Literal("\",\"value\":");
        line.Number(frame.dataValue);
        line.Literal(",\"flags\":");
        line.Number(frame.frameFlags);
        line.Literal(",\"text\":");
        buffer.Append(line.View());
    }
    AppendJsonString(view.text, buffer.Text());
    buffer.Append("}\n");
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteMarker(const hostside::Marker& marker) {
    JsonLine line;
    line.Literal("{\"marker\":");
    line.Number(marker.type);
    line.Literal(",\"sample\":");
    line.Number(marker.sample);
    line.Literal("}\n");
    buffer.Append(line.View());
    buffer.WriteIfFull();
}

void JsonLinesWriter::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    packets::AppendPacketJson(buffer.Text(), packet, reading);
    buffer.Append('\n');
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteAnswer(const AnswerEvent& answer) {
    AppendAnswerJson(buffer.Text(), answer);
    buffer.Append('\n');
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteAck(const AckEvent& ack) {
    AppendAckJson(buffer.Text(), ack, 0);
    buffer.Append('\n');
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteOperation(const OperationEvent& operation) {
    AppendOperationJson(buffer.Text(), operation);
    buffer.Append('\n');
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteSummary(const Summary& summary) {
    buffer.Flush();
    std::ostream& out = buffer.Stream();
    out << "{\"summary\":{\"packets\":" << summary.Packets()
        << ",\"frames\":{\"Preamble\":" << summary.preambles << ",\"Data\":" << summary.dataFrames
        << ",\"Checksum\":" << summary.checksums << ",\"Unknown\":" << summary.unknownFrames
        << "},\"flagged\":" << summary.flaggedFrames << ",\"markers\":{";
    const char* separator = "";
    for (const auto& [type, count] : summary.markersByType) {
        out << separator << "\"" << type << "\":" << count;
        separator = ",";
    }
    out << "},\"samples\":" << summary.samples << ",\"sampleRate\":" << summary.sampleRateHz
        << ",\"edges\":" << summary.edges;
    if (summary.dropped) {
        out << ",\"pulsesDropped\":" << summary.dropped->count;
    }
    if (!summary.damage.empty()) {
        out << ",\"damaged\":" << JsonString(summary.damage);
    }
    if (summary.Coarse()) {
        // Our own text, UTF-8 with no quote, backslash or control byte: as it is.
        out << ",\"reader\":\"coarse\",\"notice\":\"" << summary.coarseNotice << "\"";
    }
    if (!summary.noPacketNote.empty()) {
        out << ",\"note\":" << JsonString(summary.noPacketNote);
    }
    if (summary.interrupted) {
        out << ",\"interrupted\":true,\"interruptedAt\":" << summary.interrupted->atSample;
    }
    std::string packetsJson;
    if (summary.tally) packets::AppendTallyJson(packetsJson, *summary.tally);
    if (summary.layout) {
        packetsJson += packetsJson.empty() ? "\"layout\":" : ",\"layout\":";
        packets::AppendLayoutJson(packetsJson, *summary.layout);
    }
    if (!packetsJson.empty()) out << "," << packetsJson;
    if (summary.answers) {
        std::string answers;
        AppendAnswerTotalsJson(answers, *summary.answers);
        out << "," << answers;
    }
    out << "}}\n";
    out.flush();
}

}  // namespace app
