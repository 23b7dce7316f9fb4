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

#include "output/Output.h"
#include "output/TemporaryOutput.h"
#include "writers/OutputFile.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"

namespace app {

class PacketCsvWriter : public Output {
public:
    // Throws UserError when the file cannot be made.
    PacketCsvWriter(const std::string& path, U32 sampleRateHz);

    RunNeeds Needs() const override { return {.faultNotes = true}; }
    FrameTexts TextsNeeded() const override { return {false, false}; }
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    // Puts the file in place; throws UserError when it could not be written.
    void WriteSummary(const Summary&) override;

private:
    std::string path;
    U32 sampleRateHz;
    TemporaryOutput temporary;
    std::unique_ptr<capture::OutputFile> file;
    std::string row;
};

}  // namespace app
