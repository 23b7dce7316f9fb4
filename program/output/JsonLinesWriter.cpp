/*
 * Writes a run as JSON Lines: the capture's header, one object for each event, then a summary
 * object. Event lines are appended straight to the shared OutputBuffer, which passes them on once
 * a piece is full or at a flush. The header is flushed at once, so a reader has it before the
 * first event. The summary bypasses the buffer and goes to the stream itself.
 */
#include "output/JsonLinesWriter.h"

#include "output/AnswerJson.h"
#include "output/CaptureHeader.h"
#include "output/Summary.h"
#include "packets/JsonText.h"
#include "packets/PacketJson.h"

namespace app {

void AppendJsonString(std::string_view text, std::string& out) {
    packets::JsonText(out).Escaped(text);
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

void JsonLinesWriter::WriteFrame(const FrameView& view) {
    const Frame& frame = view.frame;
    {
        // The inner block ends the JsonText before WriteIfFull, which may write out and clear the
        // string it appends to.
        packets::JsonText line(buffer.Text());
        line.Raw("{\"frame\":");
        line.Unsigned(view.index);
        line.Raw(",\"start\":");
        line.Unsigned(frame.startSample);
        line.Raw(",\"end\":");
        line.Unsigned(frame.endSample);
        line.Raw(",\"kind\":\"");
        // The word goes in unescaped between quotes written here, whereas Escaped below adds its
        // own quotes to the text.
        line.Raw(KindWord(frame.frameKind));
        line.Raw("\",\"value\":");
        line.Unsigned(frame.dataValue);
        line.Raw(",\"flags\":");
        line.Unsigned(frame.frameFlags);
        line.Raw(",\"text\":");
        line.Escaped(view.text);
        line.Raw("}\n");
    }
    buffer.WriteIfFull();
}

void JsonLinesWriter::WriteMarker(const hostside::Marker& marker) {
    {
        packets::JsonText line(buffer.Text());
        line.Raw("{\"marker\":");
        line.Unsigned(marker.type);
        line.Raw(",\"sample\":");
        line.Unsigned(marker.sample);
        line.Raw("}\n");
    }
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
    // Lines still in the buffer must reach the stream first, or the summary written directly to it
    // would come before them.
    buffer.Flush();
    std::ostream& out = buffer.Stream();
    out << "{\"summary\":{\"packets\":" << summary.Packets()
        << ",\"frames\":{\"Preamble\":" << summary.preambles << ",\"Data\":" << summary.dataFrames
        << ",\"Checksum\":" << summary.checksums << ",\"Unknown\":" << summary.unknownFrames
        << "},\"flagged\":" << summary.flaggedFrames << ",\"markers\":{";
    // Empty before the first entry and a comma afterwards, so counts of 5 and 1 for types 2 and 3
    // give {"2":5,"3":1}, and no markers give {}.
    const char* separator = "";
    for (const auto& [type, count] : summary.markersByType) {
        out << separator << "\"" << type << "\":" << count;
        separator = ",";
    }
    out << "},\"samples\":" << summary.samples << ",\"sampleRate\":" << summary.sampleRateHz
        << ",\"edges\":" << summary.edges;
    // From here on a member is written only when there is something to tell, so a consumer must
    // take a missing key as nothing to report.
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
    // Tally and layout members are gathered without a leading comma. The layout adds one only if
    // the tally wrote something, and the comma before the whole is written only when it isn't
    // empty.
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
    // Closes the summary object and the line's outer object.
    out << "}}\n";
    out.flush();
}

}  // namespace app
