// Builds the run's packets from its frames and markers, reads each one (its
// meaning, the service-mode state, the layout) and lets through only what the
// filters pick: the packet and the frames and markers it is made of.
//
// It holds the frames and markers of the packet being built until the packet
// can be read: at its checksum frame, whose row then carries the meaning, or,
// for a packet that broke off, when the next preamble or the end of the run
// closes it. The packet itself goes out after its end-bit marker. Markers
// between packets go with the packet after them. What it holds is bounded: a
// packet too long to hold is decided on its way.
#pragma once

#include <vector>

#include "output/Output.h"
#include "packets/PacketAssembler.h"
#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"

namespace app {

// Adds to a packet's faults what was measured at them (FaultNotes), before
// the packet is read and shown; a packet without faults it leaves as it is.
class PacketMeasure {
public:
    virtual ~PacketMeasure() = default;
    virtual void Measure(packets::Packet& packet) const = 0;
};

class PacketGate : public Output {
public:
    PacketGate(Output& inner, const packets::ReaderChoices& choices,
               const packets::PacketFilter& filter, U32 sampleRateHz);

    FrameTexts TextsNeeded() const override { return inner.TextsNeeded(); }
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void EndBatch() override { inner.EndBatch(); }
    // Closes a packet left open, as broken, then writes the summary.
    void WriteSummary(const Summary& summary) override;
    void SetMeasure(const PacketMeasure* packetMeasure) { measure = packetMeasure; }

private:
    struct Held {
        bool isFrame = false;
        FrameView frame;
        hostside::Marker marker;
    };
    void HoldFrame(const FrameView& frame);
    void HoldMarker(const hostside::Marker& marker);
    // Reads the packet, releases or drops what is held, and lets the rest of
    // the packet through or not the same way.
    void Decide(const packets::Packet& packet);
    void Close(const packets::Packet& packet);
    void Release(bool show);

    // The packet as shown: with the measurements at its faults, if any.
    const packets::Packet& Measured(const packets::Packet& packet);

    Output& inner;
    const PacketMeasure* measure = nullptr;
    packets::Packet measured;
    packets::PacketAssembler assembler;
    packets::PacketReader reader;
    packets::PacketFilter filter;
    // The packet's texts put on its last frame, for the outputs that show them.
    bool notes;
    // Something to hold for: a filter that may drop a packet, or its texts to
    // put on its last frame. Without, what would be held goes straight on
    // (and is counted, so that every packet is read where it was).
    bool holds;
    std::vector<Held> held;  // reused: only the first heldCount count
    std::size_t heldCount = 0;
    std::size_t lastFrame = 0;  // index into held of the last frame, when heldFrames
    bool heldFrames = false;
    // Hold until decided; then the rest of the packet goes straight on, or away.
    enum class Flow { Hold, Pass, Drop } flow = Flow::Hold;
    bool decided = false;  // the packet being built was read
    packets::Reading reading;
    bool shown = false;
};

}  // namespace app
