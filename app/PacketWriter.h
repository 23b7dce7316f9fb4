// --packets: one line per packet: start time, preamble bits, the bytes in the
// chosen base, and the checksum verdict or where the packet broke off.
#pragma once

#include <ostream>

#include "app/ResultWriter.h"

namespace app {

class PacketWriter : public ResultWriter {
public:
    PacketWriter(std::ostream& out, U32 sampleRateHz, DisplayBase base, bool quiet);

    FrameTexts TextsNeeded() const override { return {false, false}; }
    void WriteFrame(const FrameView&) override {}
    void WriteMarker(const hostside::Marker&) override {}
    void WritePacket(const packets::Packet& packet) override;
    void EndBatch() override { out.flush(); }
    void WriteSummary(const Summary& summary) override;

private:
    std::ostream& out;
    U32 sampleRateHz;
    DisplayBase base;
    bool quiet;
    bool wrotePacket = false;
};

}  // namespace app
