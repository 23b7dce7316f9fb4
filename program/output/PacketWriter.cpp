/*
 * Prints packets as aligned lines through a buffer and closes with the summary. WritePacket lays
 * out one line; answers, acknowledgements and operations go through Under, which attaches them to
 * whatever packet was written last, so they have to arrive before the next one. With quiet set
 * only the summary is printed.
 */
#include "output/PacketWriter.h"

#include "output/AnswerText.h"
#include "output/SummaryText.h"
#include "output/TextFormat.h"
#include "packets/CutText.h"
#include "packets/MeaningText.h"
#include "packets/PacketText.h"

namespace app {

namespace {

// Both widths include the gap after the column: 16 characters and one space here, 31 and two
// spaces below.
constexpr std::size_t WhoWidth = 17;
constexpr std::size_t WhatWidth = 33;

}  // namespace

PacketWriter::PacketWriter(std::ostream& out, U32 sampleRateHz, bool quiet)
    : buffer(out), sampleRateHz(sampleRateHz), quiet(quiet) {}

void PacketWriter::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    if (quiet) {
        return;
    }
    buffer.Append(TimeText(packet.start, sampleRateHz));
    buffer.Append("  ");
    // Kept in a local because faults may point into it until the end of the line. faultsCut and
    // whatCut are separate for a like reason: the faults are used again after the meaning was cut.
    const packets::ShortText faultText = packets::FaultText(packet);
    const std::string_view faults =
        packets::CutText(faultText.View(), packets::TableTextBytes, faultsCut);
    if (reading.meaningful) {
        buffer.AppendPadded(packets::WhoText(reading.meaning).View(), WhoWidth - 1, true);
        buffer.Append(' ');
        const packets::ShortText what = packets::WhatText(reading.meaning, packet.Data());
        buffer.AppendPadded(packets::CutText(what.View(), packets::TableTextBytes, whatCut),
                            WhatWidth - 2, true);
        buffer.Append("  ");
    } else {
        buffer.AppendPadded("-", WhoWidth - 1, true);
        buffer.Append(' ');
        // Without a meaning the faults take its column; with one they follow the bytes.
        buffer.AppendPadded(faults, WhatWidth - 2, true);
        buffer.Append("  ");
    }
    packets::ShortText bytes;
    for (std::uint8_t byte : packet.Bytes()) {
        if (!bytes.Empty()) bytes.Add(' ');
        bytes.Hex(byte);
    }
    buffer.Append(bytes.View());
    if (reading.meaningful && !faults.empty()) {
        buffer.Append("  ");
        buffer.Append(faults);
    }
    if (packet.cutoutUs > 0) {
        // A measurement, not a fault: last, after what the packet holds.
        char cutout[48];
        std::snprintf(cutout, sizeof cutout, "  (RailCom cutout %.4g µs)", packet.cutoutUs);
        buffer.Append(cutout);
    }
    while (!buffer.Text().empty() && buffer.Text().back() == ' ') buffer.Text().pop_back();
    buffer.Append('\n');
    buffer.WriteIfFull();
    wrotePacket = true;
}

void PacketWriter::Under(const std::string& text) {
    if (quiet || text.empty()) return;
    // Ten spaces: a time such as 0.645049 takes eight, and two follow it.
    buffer.Append("          ");
    buffer.Append(text);
    buffer.Append('\n');
    buffer.WriteIfFull();
}

// --quiet shows no line under a packet: its text is not built.
void PacketWriter::WriteAnswer(const AnswerEvent& answer) {
    if (!quiet) Under(AnswerText(answer));
}
void PacketWriter::WriteAck(const AckEvent& ack) {
    if (!quiet) Under(AckText(ack));
}
void PacketWriter::WriteOperation(const OperationEvent& operation) {
    if (!quiet) Under(OperationText(operation));
}

void PacketWriter::WriteSummary(const Summary& summary) {
    // The summary goes straight to the stream, so buffered lines have to be out first or they
    // would land after it.
    buffer.Flush();
    std::ostream& out = buffer.Stream();
    if (wrotePacket) {
        out << "\n";
    }
    PrintSummary(summary, out);
    out.flush();
}

}  // namespace app
