// --packets-csv FILE: one row per packet for a spreadsheet, beside whatever
// the run prints:
//
//   start [s],end [s],preamble bits,bytes,checksum,faults,address,meaning
//   0.645049,0.650912,20,02 90 92,ok,,loco 2,"F0 on, F1-F4 off"
//   5.915780,5.918720,14,,missing,broken after 0 bytes,,
//
// Written under a temporary name and put in place when the run ends, so the
// file is whole even after an interrupt or damage in the capture.
#pragma once

#include <memory>
#include <string>

#include "output/ResultWriter.h"
#include "output/TemporaryOutput.h"
#include "writers/OutputFile.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"

namespace app {

class PacketCsvWriter {
public:
    // Throws UserError when the file cannot be made.
    PacketCsvWriter(const std::string& path, U32 sampleRateHz);

    void Write(const packets::Packet& packet, const packets::Reading& reading);
    // Puts the file in place; throws UserError when it could not be written.
    void Finish();

private:
    std::string path;
    U32 sampleRateHz;
    TemporaryOutput temporary;
    std::unique_ptr<capture::OutputFile> file;
    std::string row;
};

// The run's own output, with every packet it is given also written to a
// packet list.
class PacketCsvTee : public ResultWriter {
public:
    PacketCsvTee(ResultWriter& inner, PacketCsvWriter& csv) : inner(inner), csv(csv) {}

    FrameTexts TextsNeeded() const override { return inner.TextsNeeded(); }
    void WriteFrame(const FrameView& frame) override { inner.WriteFrame(frame); }
    void WriteMarker(const hostside::Marker& marker) override { inner.WriteMarker(marker); }
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override {
        inner.WriteMarkerNote(marker, note);
    }
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override {
        csv.Write(packet, reading);
        inner.WritePacket(packet, reading);
    }
    void EndBatch() override { inner.EndBatch(); }
    void WriteSummary(const Summary& summary) override { inner.WriteSummary(summary); }

private:
    ResultWriter& inner;
    PacketCsvWriter& csv;
};

// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string CsvCell(std::string_view text);

}  // namespace app
