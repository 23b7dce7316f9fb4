// Ties acknowledgement pulses to the service-mode operations they answer. An
// operation is a run of identical service-mode packets (a verify or a write
// sent several times); a pulse answers the operation whose last packet ended
// before the pulse began, when no other operation started in between. At its
// end an operation reads "verify CV1 = 3: acknowledged", "... : no
// acknowledgement", and a write acknowledged is known to have been taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packets/Meaning.h"
#include "packets/Packet.h"
#include "railcom/AckPulses.h"

namespace railcom {

struct AckVerdict {
    AckPulse pulse;
    bool answers = false;      // a service-mode packet ended before it
    std::uint64_t packet = 0;  // the index of the packet it follows
    double delayUs = 0;        // from that packet's end to the pulse's start
    double lengthUs = 0;
    bool lengthOk = false;  // 5-7 ms
};

struct ServiceOperation {
    std::string text;  // "verify CV1 = 3", "direct mode: write CV29 = 6"
    packets::CvOp op = packets::CvOp::Verify;
    std::uint64_t firstPacket = 0, lastPacket = 0;  // indices
    std::uint32_t packets = 0;
    std::uint64_t lastEnd = 0;  // the last packet's end
    std::optional<AckVerdict> ack;  // the first pulse of 5-7 ms that answered it
    std::optional<AckVerdict> offLength;  // else the first pulse of another length

    // "acknowledged", "no acknowledgement"; a write: "taken (acknowledged)";
    // "no acknowledgement (a pulse of 3.0 ms, not 5-7 ms)".
    std::string Outcome() const;
};

class ServiceAcks {
public:
    explicit ServiceAcks(std::uint32_t sampleRateHz) : rate(sampleRateHz) {}

    // Every packet in order, whether it reads as a service-mode instruction,
    // and its meaning when it does.
    void Packet(const packets::Packet& packet, bool serviceMode, const packets::Meaning& meaning);
    // Pulses in order; each is judged against the packets seen so far, so
    // hand one over before the first packet that ends after it begins.
    AckVerdict Pulse(const AckPulse& pulse);
    // Operations finished since the last call (an operation finishes when a
    // different packet follows it, or at Close).
    std::vector<ServiceOperation> TakeFinished();
    void Close();

    std::uint64_t Acknowledged() const { return acknowledged; }
    std::uint64_t Unanswered() const { return unanswered; }
    std::uint64_t Pulses() const { return pulses; }

private:
    void FinishOpen();

    std::uint32_t rate;
    std::optional<ServiceOperation> open;
    std::vector<std::uint8_t> openBytes;
    // The last service-mode packets (end, index): a pulse answers the latest
    // that ended before it began, though another may have begun since.
    struct Sent {
        std::uint64_t end = 0;
        std::uint64_t packet = 0;
    };
    std::array<Sent, 8> recent{};
    std::size_t recentCount = 0;
    std::vector<ServiceOperation> finished;
    std::uint64_t acknowledged = 0, unanswered = 0, pulses = 0;
};

// "verify CV1 = 3", "write CV29 = 6", "verify bit 3 of CV29 = 1", "register mode: ...".
std::string ServiceOperationText(const packets::Meaning& meaning);

}  // namespace railcom
