/*
 * Prints one text line per packet, built up piece by piece from start time to verdict, then the
 * run's summary. Frames and markers are ignored, so everything shown comes from the assembled
 * packet.
 */
#include "app/PacketWriter.h"

#include "app/SummaryText.h"
#include "app/TextFormat.h"

namespace app {

PacketWriter::PacketWriter(std::ostream& out, U32 sampleRateHz, DisplayBase base, bool quiet)
    : out(out), sampleRateHz(sampleRateHz), base(base), quiet(quiet) {}

void PacketWriter::WritePacket(const packets::Packet& packet) {
    // Returning before wrotePacket is set also spares a quiet run the blank line above the
    // summary.
    if (quiet) {
        return;
    }
    out << TimeText(packet.start, sampleRateHz) << "  preamble " << packet.preambleBits;
    if (!packet.Bytes().empty()) {
        out << "  bytes";
    }
    for (std::uint8_t byte : packet.Bytes()) {
        out << " " << NumberText(byte, base, 8);
    }
    switch (packet.checksum) {
        case packets::ChecksumVerdict::Ok:
            out << "  checksum ok\n";
            break;
        case packets::ChecksumVerdict::Bad:
            out << "  checksum BAD (expected " << NumberText(packet.expectedChecksum, base, 8)
                << ")\n";
            break;
        case packets::ChecksumVerdict::Missing:
            // No checksum was reached, so the byte count tells how far the packet got, as in
            // "broken after 1 byte".
            out << "  broken after " << packet.byteCount
                << (packet.byteCount == 1 ? " byte\n" : " bytes\n");
            break;
    }
    wrotePacket = true;
}

void PacketWriter::WriteSummary(const Summary& summary) {
    if (wrotePacket) {
        out << "\n";
    }
    PrintSummary(summary, out);
    out.flush();
}

}  // namespace app
