// --packets-csv FILE: one row per packet for a spreadsheet, beside whatever
// the run prints:
//
//   start [s],end [s],preamble bits,bytes,checksum,faults,address,meaning
//   0.645049,0.650912,20,02 90 92,ok,,loco 2,"F0 on, F1-F4 off"
//   5.915780,5.918720,14,,missing,broken after 0 bytes,,
//
// In a run that reads the decoders' answers, four columns more: what came in
// RailCom channel 1 and channel 2 after the packet, the faults found in its
// cutout, and an acknowledgement pulse that followed it.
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
    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    EventsTaken Takes() const override { return {false, false, true}; }
    WriterPlace Place() const override { return WriterPlace::AnyThread; }  // as PacketWriter
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void BeginAnswers() override { answers = true; }
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    // Puts the file in place; throws UserError when it could not be written.
    void WriteSummary(const Summary&) override;

private:
    // A row waits for its packet's answers until the next packet or the end.
    void WriteRow();
    void Write(const std::string& text);

    std::string path;
    U32 sampleRateHz;
    TemporaryOutput temporary;
    std::unique_ptr<capture::OutputFile> file;
    std::string row;
    bool answers = false;
    bool headerWritten = false;
    bool rowWaiting = false;
    std::uint64_t rowPacket = 0;
    std::string ch1, ch2, faults, ack;
};

}  // namespace app
