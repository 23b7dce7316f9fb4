// The stage of a run in front of its outputs that adds the decoders'
// answers: after each packet, the RailCom cutout that follows it (found on
// the track, with the detector's bytes in it, read in the packet's context),
// and on the programming track the acknowledgement pulses, tied to the
// service-mode operation they answer. Everything else passes straight on.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "output/Output.h"
#include "railcom/CutoutAnswer.h"
#include "railcom/ServiceAcks.h"
#include "run/AnswerHub.h"

namespace app {

struct AnswerRoles {
    bool detector = false;  // a detector channel is read
    bool rails = false;     // the cutouts come from the two rails
    bool ack = false;       // an ACK channel is read
};

class AnswerStage : public Output {
public:
    AnswerStage(Output& inner, AnswerHub& hub, const AnswerRoles& roles, U32 rateHz);

    RunNeeds Needs() const override { return inner.Needs(); }
    FrameTexts TextsNeeded() const override { return inner.TextsNeeded(); }
    EventsTaken Takes() const override { return inner.Takes(); }
    void WriteFrame(const FrameView& frame) override { inner.WriteFrame(frame); }
    void WriteMarker(const hostside::Marker& marker) override { inner.WriteMarker(marker); }
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override {
        inner.WriteMarkerNote(marker, note);
    }
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    // A packet the filters left out: its cutout and acknowledgement are read
    // and counted (the summary and layout tell the whole run, as they do of
    // packets) but not written.
    void SkipPacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void EndBatch() override { inner.EndBatch(); }
    void WriteSummary(const Summary& summary) override;

    // The rails' measurements, once the pass is over (set before WriteSummary).
    AnswerTotals& Totals() { return totals; }

private:
    std::uint64_t Samples(double us) const;
    void Pulses(std::uint64_t before);
    void Operations();
    void Cutout(const packets::Packet& packet, const packets::Reading& reading);
    bool FindCutout(const packets::Packet& packet, struct CutoutPlace& place);
    bool CutoutExpected(const packets::Packet& packet, const packets::Reading& reading) const;
    void NoCutout(const packets::Packet& packet, const packets::Reading& reading);
    void Count(const railcom::CutoutAnswer& answer, const railcom::PacketContext& context);

    void CloseTotals();
    void Follow(const packets::Packet& packet, const packets::Reading& reading, bool shown);
    // Whether the filters let the packet with this index through (of the
    // last few, which acknowledgement pulses answer).
    bool WasShown(std::uint64_t packet) const;

    Output& inner;
    AnswerHub& hub;
    AnswerRoles roles;
    U32 rate;
    // The windows of FindCutout and Cutout in samples, at this rate.
    std::uint64_t readPast, endBitSlack, endBitHalfMax, stubMax, byteTail;
    railcom::ServiceAcks acks;
    // What the hub hands over, their memory kept from packet to packet.
    std::vector<railcom::LongLevel> levels;
    std::vector<railcom::QuietSpan> quiet;
    std::vector<railcom::UartByte> bytes;
    std::vector<railcom::AckPulse> pulsesTaken;
    railcom::CutoutAnswer cutoutAnswer;  // each cutout read into it in turn
    // Counted per cutout by number; named in the totals once, at the summary.
    std::array<std::uint64_t, 256> faultCounts{};
    std::array<std::uint64_t, 16> quirkCounts{};
    std::map<std::uint32_t, std::pair<railcom::Datagram, railcom::PacketContext>> lastSpeed;
    std::uint64_t cutouts = 0;  // answer events written, a missing cutout's too
    std::uint64_t pulses = 0;
    static constexpr std::size_t ShownKept = 64;
    std::array<std::uint64_t, ShownKept> shownNumbers{};
    std::array<bool, ShownKept> shownFlags{};
    bool lastShown = true;  // the packet being followed
    // Channel 1 tells a loco's address in two halves, one a cutout.
    std::int32_t adrHigh = -1;
    AnswerTotals totals;
};

}  // namespace app
