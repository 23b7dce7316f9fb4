#include "app/PacketWriter.h"

#include "app/SummaryText.h"
#include "app/TextFormat.h"
#include "decoder/FrameKind.h"

namespace app {

PacketWriter::PacketWriter(std::ostream& out, U32 sampleRateHz, DisplayBase base, bool quiet)
    : out(out), sampleRateHz(sampleRateHz), base(base), quiet(quiet) {}

void PacketWriter::WriteFrame(const FrameView& view) {
    const Frame& frame = view.frame;
    switch (frame.frameKind) {
        case FrameKind::Preamble:  // a preamble opens a packet and drops whatever broke off before
                                   // it
            havePreamble = true;
            preamble = frame;
            bytes.clear();
            break;
        case FrameKind::Data:
            bytes.push_back(static_cast<U8>(frame.dataValue));
            break;
        case FrameKind::Checksum:
            WritePacket(frame);
            havePreamble = false;
            bytes.clear();
            break;
        default:
            break;
    }
}

void PacketWriter::WritePacket(const Frame& checksum) {
    if (quiet) {
        return;
    }
    const U64 start = havePreamble ? preamble.startSample : checksum.startSample;
    out << TimeText(start, sampleRateHz) << "  preamble "
        << (havePreamble ? std::to_string(preamble.dataValue & 0xFFFF) : std::string("?"))
        << "  bytes";
    for (U8 byte : bytes) {
        out << " " << NumberText(byte, base, 8);
    }
    out << " " << NumberText(checksum.dataValue & 0xFF, base, 8);
    if (checksum.frameFlags & FrameErrorFlag) {
        out << "  checksum BAD (expected " << NumberText((checksum.dataValue >> 8) & 0xFF, base, 8)
            << ")\n";
    } else {
        out << "  checksum ok\n";
    }
    out.flush();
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
