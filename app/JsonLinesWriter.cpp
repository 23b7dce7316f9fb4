/*
 * Writes each frame, marker and the closing summary as one JSON object on its own line, straight
 * to the shared output stream. Free text, meaning the frame text and the damage reason, goes
 * through JsonString so that no quote or line break in it can split a line or end a string early.
 */
#include "app/JsonLinesWriter.h"

#include <cstdio>

#include "app/Summary.h"

namespace app {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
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
            default:
                // Control bytes, and the plug-in's 8-bit bytes above ASCII (its texts
                // are not UTF-8), become the character of that number.
                if (c < 0x20 || c >= 0x7F) {
                    // The escape takes six characters and the terminator, seven in all.
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void JsonLinesWriter::WriteFrame(const FrameView& view) {
    const Frame& frame = view.frame;
    out << "{\"frame\":" << view.index << ",\"start\":" << frame.startSample
        << ",\"end\":" << frame.endSample << ",\"kind\":\"" << KindWord(frame.frameKind)
        << "\",\"value\":" << frame.dataValue << ",\"flags\":" << unsigned(frame.frameFlags)
        << ",\"text\":" << JsonString(view.text) << "}\n";
    // A reader on a pipe sees each frame at once. Marker lines are not flushed here and go out
    // with the next frame or the summary at the latest.
    out.flush();
}

void JsonLinesWriter::WriteMarker(const hostside::Marker& marker) {
    out << "{\"marker\":" << marker.type << ",\"sample\":" << marker.sample << "}\n";
}

void JsonLinesWriter::WriteSummary(const Summary& summary) {
    out << "{\"summary\":{\"packets\":" << summary.Packets()
        << ",\"frames\":{\"Preamble\":" << summary.preambles << ",\"Data\":" << summary.dataFrames
        << ",\"Checksum\":" << summary.checksums << ",\"Unknown\":" << summary.unknownFrames
        << "},\"flagged\":" << summary.flaggedFrames << ",\"markers\":{";
    const char* separator = "";
    // JSON keys must be strings, so the numeric marker type is quoted here, unlike in WriteMarker.
    for (const auto& [type, count] : summary.markersByType) {
        out << separator << "\"" << type << "\":" << count;
        separator = ",";
    }
    out << "},\"samples\":" << summary.samples << ",\"sampleRate\":" << summary.sampleRateHz
        << ",\"edges\":" << summary.edges;
    // The "damaged" key is present only when there is a reason, so its absence means that no
    // damage was recorded.
    if (!summary.damage.empty()) {
        out << ",\"damaged\":" << JsonString(summary.damage);
    }
    out << "}}\n";
    out.flush();
}

}  // namespace app
