/*
 * Turns packets and their planned answers into timed level changes on five channels. Plan runs the
 * track bit by bit, then Answer adds the cutout, the detector's bytes and the acknowledgement,
 * timed from the end bit. These steps just queue events; AddPacket and Finish sort them and pass
 * on those due. Clock, track level and cutout mark carry over, so add packets in track order and
 * call Finish last.
 */
#include "railcom/AnsweredTrack.h"

#include <algorithm>

#include "packets/TrackSignal.h"
#include "railcom/DetectorLine.h"

namespace railcom {

namespace {
constexpr unsigned CutoutBits = 4;  // preamble bits the cutout stands in for
}

std::vector<std::string> AnsweredChannelNames() {
    return {"DCC", "P", "N", "RailCom", "ACK"};
}

std::uint8_t AnsweredTrack::InitialLevels() {
    // The track high: P high, N low; the detector idle high; no acknowledgement.
    return static_cast<std::uint8_t>((1U << DccProbe) | (1U << RailP) | (1U << Detector));
}

void AnsweredTrack::At(std::uint64_t us, unsigned channel, bool level) {
    pending.push_back(Event{us, order++, channel, level});
}

void AnsweredTrack::Rail(std::uint64_t us, unsigned channel, bool level) {
    const bool p = channel == RailP;
    const unsigned delay = level ? (p ? delays.pRiseUs : delays.nRiseUs)
                                 : (p ? delays.pFallUs : delays.nFallUs);
    At(us + delay, channel, level);
}

void AnsweredTrack::Drive(bool high) {
    trackHigh = high;
    At(nowUs, DccProbe, high);
    Rail(nowUs, RailP, high);
    Rail(nowUs, RailN, !high);
}

void AnsweredTrack::Half(unsigned us) {
    nowUs += us;
    Drive(!trackHigh);
}

void AnsweredTrack::Plan(std::span<const std::uint8_t> data, unsigned preambleBits,
                         const AnswerPlan& plan) {
    using packets::TrackSignal;
    auto bit = [this](bool one) {
        const unsigned us = one ? TrackSignal::OneHalfUs : TrackSignal::ZeroHalfUs;
        Half(us);
        Half(us);
    };
    // After a cutout, 16 bits asked for become 12. A preamble of four bits or fewer stays whole,
    // so the unsigned subtraction can't wrap.
    const unsigned preamble =
        afterCutout && preambleBits > CutoutBits ? preambleBits - CutoutBits : preambleBits;
    for (unsigned i = 0; i < preamble; ++i) bit(true);
    std::uint8_t check = 0;
    auto byte = [&bit](std::uint8_t b) {
        for (int k = 7; k >= 0; --k) bit(((b >> k) & 1U) != 0);
    };
    for (std::uint8_t b : data) {
        bit(false);
        byte(b);
        check = static_cast<std::uint8_t>(check ^ b);
    }
    bit(false);
    byte(check);
    bit(true);
    Answer(nowUs, plan);
}

void AnsweredTrack::Answer(std::uint64_t endBitUs, const AnswerPlan& plan) {
    afterCutout = plan.cutout;
    if (plan.cutout) {
        // Both rails let go: the probe across them and each rail read low.
        const std::uint64_t start = endBitUs + plan.cutoutStartUs;
        At(start, DccProbe, false);
        Rail(start, RailP, false);
        Rail(start, RailN, false);
        // The clock jumps to the cutout's end and the track comes back high, the level from which
        // Plan starts each bit.
        nowUs = endBitUs + plan.cutoutEndUs;
        trackHigh = false;
        Drive(true);
    }
    auto send = [this](std::uint64_t fromUs, const std::vector<PlannedByte>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // At 1 MHz a sample is a microsecond: the line's changes in us.
            SendByte(fromUs + i * UartByteUs, bytes[i].code, bytes[i].framingError, 1'000'000,
                     [this](std::uint64_t us, bool level) { At(us, Detector, level); });
        }
    };
    send(endBitUs + plan.channel1Us, plan.channel1);
    send(endBitUs + plan.channel2Us, plan.channel2);
    if (plan.pulse) {
        // By default the pulse ends 7000 us after the end bit; edges beyond the packet's time stay
        // queued for a later flush.
        At(endBitUs + plan.pulseDelayUs, AckSense, true);
        At(endBitUs + plan.pulseDelayUs + plan.pulseLengthUs, AckSense, false);
    }
}

void AnsweredTrack::SortPending() {
    // std::sort may swap equal elements, so the queue number settles ties: of two changes to one
    // channel at the same time, the later queued one holds.
    std::sort(pending.begin(), pending.end(), [](const Event& a, const Event& b) {
        return a.us != b.us ? a.us < b.us : a.order < b.order;
    });
}

std::uint64_t AnsweredTrack::Length() const {
    // lastUs is the latest event already flushed, so a pulse outlasting the track signal counts
    // once Finish has run.
    const std::uint64_t endUs = std::max(nowUs, lastUs) + packets::TrackSignal::OneHalfUs;
    return endUs * rate / 1'000'000;
}

}  // namespace railcom
