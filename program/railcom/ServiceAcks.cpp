#include "railcom/ServiceAcks.h"

#include <algorithm>
#include <cmath>

#include "packets/MeaningText.h"

namespace railcom {

std::string ServiceOperationText(const packets::Meaning& meaning) {
    packets::ShortText text;
    if (meaning.cv.hasNumber && meaning.detail != packets::Detail::FactoryReset) {
        packets::AddCv(text, meaning.cv);
    } else {
        packets::AddWhat(text, meaning, {});
    }
    return std::string(text.View());
}

std::string ServiceOperation::Outcome() const {
    const bool write = op == packets::CvOp::Write || op == packets::CvOp::BitWrite;
    if (!ack) return "no acknowledgement";
    return write ? "taken (acknowledged)" : "acknowledged";
}

void ServiceAcks::Packet(const packets::Packet& packet, bool serviceMode,
                         const packets::Meaning& meaning) {
    const std::span<const std::uint8_t> data(packet.bytes.data(),
                                             std::min<std::size_t>(packet.byteCount,
                                                                   packets::Packet::MaxBytes));
    const bool isOperation = serviceMode && meaning.kind == packets::Kind::Service;
    if (!isOperation) {
        // Resets and other packets end nothing: a decoder acknowledges during
        // the resets that follow an operation. A new operation ends the last.
        return;
    }
    if (open && std::equal(data.begin(), data.end(), openBytes.begin(), openBytes.end())) {
        open->lastPacket = packet.number;
        ++open->packets;
    } else {
        FinishOpen();
        open = ServiceOperation{};
        open->text = ServiceOperationText(meaning);
        open->op = meaning.cv.op;
        open->firstPacket = open->lastPacket = packet.number;
        open->packets = 1;
        openBytes.assign(data.begin(), data.end());
    }
    anyService = true;
    lastServiceEnd = packet.end;
    lastServicePacket = packet.number;
}

AckVerdict ServiceAcks::Pulse(const AckPulse& pulse) {
    ++pulses;
    AckVerdict verdict;
    verdict.pulse = pulse;
    verdict.lengthUs = static_cast<double>(pulse.end - pulse.start) * 1e6 / rate;
    verdict.lengthOk = std::fabs(verdict.lengthUs - AckNominalUs) <= AckToleranceUs;
    if (anyService && pulse.start >= lastServiceEnd) {
        verdict.packet = lastServicePacket;
        verdict.delayUs = static_cast<double>(pulse.start - lastServiceEnd) * 1e6 / rate;
        if (open && !open->ack) open->ack = verdict;
    }
    return verdict;
}

void ServiceAcks::FinishOpen() {
    if (!open) return;
    (open->ack ? acknowledged : unanswered) += 1;
    finished.push_back(std::move(*open));
    open.reset();
}

std::vector<ServiceOperation> ServiceAcks::TakeFinished() {
    std::vector<ServiceOperation> out;
    out.swap(finished);
    return out;
}

void ServiceAcks::Close() { FinishOpen(); }

}  // namespace railcom
