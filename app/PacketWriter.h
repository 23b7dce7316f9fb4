// --packets: one line per complete packet: start time, preamble bits, the
// bytes in the chosen base, and the checksum verdict.
#pragma once

#include <ostream>
#include <vector>

#include "app/ResultWriter.h"

namespace app {

class PacketWriter : public ResultWriter {
public:
    PacketWriter(std::ostream& out, U32 sampleRateHz, DisplayBase base, bool quiet);

    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker&) override {}
    void WriteSummary(const Summary& summary) override;

private:
    void WritePacket(const Frame& checksum);

    std::ostream& out;
    U32 sampleRateHz;
    DisplayBase base;
    bool quiet;
    bool wrotePacket = false;
    // The packet being gathered: its preamble, then its data bytes.
    bool havePreamble = false;
    Frame preamble;
    std::vector<U8> bytes;
};

}  // namespace app
