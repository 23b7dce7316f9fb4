/*
 * Groups repeated service-mode packets into operations and ties pulses to them. Packet opens an
 * operation, or extends it while the bytes stay the same; Pulse looks back through the latest
 * packet ends for the one it follows and files its verdict with the open operation. A different
 * service-mode packet or Close finishes the operation, counts it and queues it for TakeFinished.
 */
#include "railcom/ServiceAcks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    // A pulse of the wrong length is mentioned only when no good one came, before or after it.
    if (!ack && offLength) {
        char text[96];
        std::snprintf(text, sizeof text, "no acknowledgement (a pulse of %.1f ms, not 5-7 ms)",
                      offLength->lengthUs / 1000);
        return text;
    }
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
    // Packets that returned above leave openBytes alone, so resets between two repeats do not
    // split the operation.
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
    open->lastEnd = packet.end;
    // The newest entry sits at the back and the oldest drops off the front. Until the array is
    // full its front holds blanks, which recentCount keeps out of the search.
    std::move(recent.begin() + 1, recent.end(), recent.begin());
    recent.back() = Sent{packet.end, packet.number};
    recentCount = std::min(recentCount + 1, recent.size());
}

AckVerdict ServiceAcks::Pulse(const AckPulse& pulse) {
    ++pulses;
    AckVerdict verdict;
    verdict.pulse = pulse;
    verdict.lengthUs = static_cast<double>(pulse.end - pulse.start) * 1e6 / rate;
    verdict.lengthOk = std::fabs(verdict.lengthUs - AckNominalUs) <= AckToleranceUs;
    // Walks from the newest entry back. The condition lowers i before the body runs, so with 3 of
    // 8 filled it visits 7, 6 and 5.
    for (std::size_t i = recent.size(); i-- > recent.size() - recentCount;) {
        if (recent[i].end > pulse.start) continue;
        verdict.answers = true;
        verdict.packet = recent[i].packet;
        verdict.delayUs = static_cast<double>(pulse.start - recent[i].end) * 1e6 / rate;
        // A pulse may follow a packet from before the open operation. The verdict still names that
        // packet, but the open operation must not be credited with it.
        if (open && verdict.packet >= open->firstPacket) {
            if (verdict.lengthOk && !open->ack) open->ack = verdict;
            if (!verdict.lengthOk && !open->offLength) open->offLength = verdict;
        }
        break;
    }
    return verdict;
}

void ServiceAcks::FinishOpen() {
    if (!open) return;
    (open->ack ? acknowledged : unanswered) += 1;
    // Moving the contents out leaves the optional engaged; the reset is what marks that no
    // operation is open.
    finished.push_back(std::move(*open));
    open.reset();
}

std::vector<ServiceOperation> ServiceAcks::TakeFinished() {
    std::vector<ServiceOperation> out;
    out.swap(finished);
    return out;
}

// The last operation has no successor to finish it, so without this call it would be neither
// counted nor handed out.
void ServiceAcks::Close() { FinishOpen(); }

}  // namespace railcom
