// The decoders' answers as events of a run, beside its packets: what one
// RailCom cutout held (after the packet it follows), an acknowledgement
// pulse on the programming track, and a service-mode operation once it is
// over with whether it was acknowledged. The run's totals of them go to the
// summary.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "railcom/CutoutAnswer.h"
#include "railcom/PacketContext.h"
#include "railcom/RailPair.h"
#include "railcom/ServiceAcks.h"

namespace hostside {
class Capture;
}

namespace app {

struct AnswerEvent {
    const railcom::CutoutAnswer& answer;
    const railcom::PacketContext& context;
};

struct AckEvent {
    std::uint64_t index = 0;  // the pulse's place in the run
    railcom::AckVerdict verdict;
    bool afterService = false;  // false: no service-mode packet came before it
};

struct OperationEvent {
    const railcom::ServiceOperation& operation;
};

// Counts over the run, for the summary, the timing report and the layout.
struct AnswerTotals {
    bool detector = false;  // a detector channel was read
    bool readable = true;   // the rate reads its bytes
    bool rails = false;
    bool ackSense = false;
    std::uint64_t cutouts = 0;
    std::uint64_t answered = 0;   // cutouts with any byte
    std::uint64_t bytes = 0;
    std::uint64_t datagrams = 0;
    std::uint64_t cutoutsInWindow = 0;  // start and end inside their limits
    std::uint64_t ch1InWindow = 0, ch1Bytes = 0;
    std::uint64_t ch2InWindow = 0, ch2Bytes = 0;
    std::map<std::string, std::uint64_t> faults;  // by type word
    std::map<std::string, std::uint64_t> quirks;
    // Loco addresses told in channel 1 (adr_high and adr_low joined), with
    // how often; CVs read back; the last speed each address reported.
    std::map<std::uint32_t, std::uint64_t> addresses;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> cvs;  // (address, CV) -> value
    std::map<std::uint32_t, std::string> lastSpeed;
    // Acknowledgements.
    std::uint64_t pulses = 0, pulsesInLength = 0;
    std::uint64_t operations = 0, acknowledged = 0;
    // The service-mode operations a decoder acknowledged, as the layout tells
    // them ("verify CV1 = 3" -> "acknowledged", a write "taken (acknowledged)").
    std::map<std::string, std::string> acknowledgedOperations;
    // The rails.
    railcom::SkewStats toPositive, toNegative;
    std::uint64_t bothLow = 0, bothHigh = 0, quietSpans = 0;
    railcom::RailWidths railWidthsP, railWidthsN;
    // Each rail as the run read it, for the view; null unless read from two rails.
    const hostside::Capture* railP = nullptr;
    const hostside::Capture* railN = nullptr;
    double usPerSample = 1;

    std::uint64_t Faults() const {
        std::uint64_t n = 0;
        for (const auto& [type, count] : faults) n += count;
        return n;
    }
};

}  // namespace app
