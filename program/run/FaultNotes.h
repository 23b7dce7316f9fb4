// Puts what the timing measured on the plug-in's faults, on their way to the
// output: each fault marker gets its widths and limit ("bit timing: halves 58
// and 66 µs, skew 8 µs > 6 µs"), and so do the faults of each packet; those
// before the first complete preamble are labelled "before the first preamble"
// and those inside a RailCom cutout "RailCom cutout".
//
// Two stages around PacketGate: the Taker in front of it takes the
// measurement of every marker from the run's FaultLog (see timing/FaultLog.h)
// as the markers come, so the log keeps up however many the filters drop
// (waiting, once a batch, for the measurement to read as far as the plug-in);
// the gate asks for the measurements of a packet's faults before it reads
// and shows the packet; FaultNotes behind it puts them on the markers the
// filters let through, which come out in the order they went in.
#pragma once

#include <array>
#include <string>

#include "hostside/Capture.h"
#include "output/Output.h"
#include "run/MeasuringThread.h"
#include "run/PacketGate.h"
#include "timing/DecoderWindows.h"
#include "timing/FaultLog.h"

namespace app {

class FaultNotes : public Output, public PacketMeasure {
public:
    explicit FaultNotes(Output& inner);

    FrameTexts TextsNeeded() const override { return inner.TextsNeeded(); }
    void WriteFrame(const FrameView& frame) override { inner.WriteFrame(frame); }
    void WriteMarker(const hostside::Marker& marker) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override {
        inner.WritePacket(packet, reading);
    }
    void SkipPacket(const packets::Packet& packet, const packets::Reading& reading) override {
        inner.SkipPacket(packet, reading);
    }
    // For the gate: the packet's faults with what its markers measured.
    void Measure(packets::Packet& packet) const override;
    void EndBatch() override { inner.EndBatch(); }
    void WriteSummary(const Summary& summary) override { inner.WriteSummary(summary); }

    // The limits of a profile, as faults show them ("one 52-64 µs").
    struct Limits {
        explicit Limits(const timing::ProfileUs& profile);
        const std::string& Of(const timing::FaultRecord& record) const;
        std::string one, zero, both, skew, zeroBit, preamble;
        std::uint32_t minPreambleBits;
    };

    // In front of the gate: every marker's measurement, taken as it comes,
    // judged by the profile the plug-in runs with.
    class Taker : public Output {
    public:
        Taker(Output& gate, FaultNotes& notes, timing::FaultLog& log,
              const timing::ProfileUs& profile)
            : gate(gate), notes(notes), log(log), limits(profile) {}

        // The log is filled on the measuring thread, which reads the edges
        // of this capture (set before the run starts).
        void SetMeasuring(const hostside::Capture& read, MeasuringThread& thread) {
            capture = &read;
            measuring = &thread;
        }

        FrameTexts TextsNeeded() const override { return gate.TextsNeeded(); }
        void WriteFrame(const FrameView& frame) override { gate.WriteFrame(frame); }
        void WriteMarker(const hostside::Marker& marker) override;
        void EndBatch() override {
            caughtUp = false;
            gate.EndBatch();
        }
        void WriteSummary(const Summary& summary) override { gate.WriteSummary(summary); }

    private:
        // Before the first marker of a batch is measured: the measurement
        // has read every edge the plug-in had read for the batch's markers.
        void CatchUp();

        Output& gate;
        FaultNotes& notes;
        timing::FaultLog& log;
        Limits limits;
        const hostside::Capture* capture = nullptr;
        MeasuringThread* measuring = nullptr;
        bool caughtUp = false;  // in this batch
    };

    // A fault as its marker showed it, kept until the marker and its packet
    // are written or the gate has dropped them.
    struct Noted {
        std::uint64_t sample = 0;
        std::uint32_t markerType = 0;  // 0: an empty slot
        packets::Fault fault;
        std::uint32_t preambleBits = 0;
        // A short preamble that the RailCom cutout before it makes long enough.
        bool cutoutCovers = false;
    };

private:
    // More than the gate holds back (a packet's frames and markers).
    static constexpr std::size_t Keep = 2048;

    void Add(const Noted& noted);
    // The marker's note, among those kept and not yet shown or passed over.
    const Noted* Next(std::uint64_t sample, std::uint32_t markerType);
    // The latest note of this marker, among those kept.
    const Noted* Kept(std::uint64_t sample, std::uint32_t markerType) const;

    Output& inner;
    // The markers' notes are written for an output that shows them (the table).
    bool markerNotes;
    std::array<Noted, Keep> noted{};
    std::uint64_t kept = 0;   // notes kept since the start
    std::uint64_t shown = 0;  // notes before this one written or dropped
};

}  // namespace app
