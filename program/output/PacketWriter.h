// --packets: one line per packet: start time, whom it is for, what it says,
// its bytes in hex, and what is wrong with it.
//
//   0.645049  loco 2           F0 on, F1-F4 off                 02 90 92
//   4.256379  accessory 140    decoder 35 pair 3: output 0 on   A3 FE 5D
//   5.915780  -                broken after 0 bytes
//             RailCom ch1 address low 3 | ch2 speed 56 km/h
#pragma once

#include <ostream>
#include <string>

#include "output/OutputBuffer.h"
#include "output/Output.h"

namespace app {

class PacketWriter : public Output {
public:
    PacketWriter(std::ostream& out, U32 sampleRateHz, bool quiet);

    RunNeeds Needs() const override { return {.faultNotes = !quiet}; }

    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    EventsTaken Takes() const override { return {false, false, true}; }
    // A line a packet is too little to be worth a thread and the copies to it.
    WriterPlace Place() const override { return WriterPlace::AnyThread; }
    void WriteFrame(const FrameView&) override {}
    void WriteMarker(const hostside::Marker&) override {}
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    void WriteOperation(const OperationEvent& operation) override;
    void EndBatch() override { buffer.Flush(); }
    void WriteSummary(const Summary& summary) override;

private:
    // A line under the packet, indented past its time.
    void Under(const std::string& text);

    OutputBuffer buffer;
    U32 sampleRateHz;
    bool quiet;
    bool wrotePacket = false;
    std::string whatCut;  // room for a text cut to fit
    std::string faultsCut;
};

}  // namespace app
