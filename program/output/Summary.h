// Totals of one decoding run: what the summary line and the JSON summary say.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"
#include "packets/Layout.h"
#include "packets/PacketReader.h"

namespace coarse {
class PacketTiming;
}
namespace hostside {
class Capture;
}
namespace timing {
class TimingAnalyzer;
}

namespace app {

struct RunFindings;   // output/RunFindings.h
struct AnswerTotals;  // output/AnswerEvents.h

// The kind word the program shows for a frame's frameKind.
const char* KindWord(U64 frameKind);
// A short name for a marker type the decoder places.
const char* MarkerName(MarkerType type);

// Where a run stopped when a signal asked it to.
struct Interruption {
    U64 atSample = 0;   // decoded up to here
    U64 ofSamples = 0;  // the capture's length; 0 when not known
};

struct Summary {
    U64 preambles = 0;
    U64 dataFrames = 0;
    U64 checksums = 0;
    U64 unknownFrames = 0;
    U64 flaggedFrames = 0;
    std::map<MarkerType, U64> markersByType;
    U64 samples = 0;
    U64 edges = 0;
    U32 sampleRateHz = 0;
    std::string damage;  // empty: the capture was read whole
    std::optional<Interruption> interrupted;
    // What the packets said, when they were read (PacketGate).
    const packets::PacketTally* tally = nullptr;
    const packets::Layout* layout = nullptr;
    // --ignore-pulses: pulses up to maxSamples dropped before the plug-in saw them.
    struct DroppedPulses {
        U64 maxSamples = 0;
        U64 count = 0;
        U64 widestSamples = 0;
    };
    std::optional<DroppedPulses> dropped;
    // Below the plug-in's minimum rate: the line saying that the coarse
    // reader read the packets (no frames, no markers); its whole packets.
    std::string coarseNotice;
    U64 coarsePackets = 0;
    // Edges but no packet: what is likely wrong.
    std::string noPacketNote;

    // What the pass measured, for the outputs that asked (RunNeeds); valid
    // while WriteSummary runs. Null where it was not asked for, or where the
    // reader does not measure it.
    const timing::TimingAnalyzer* timing = nullptr;    // the plug-in's rates
    const coarse::PacketTiming* packetTiming = nullptr;  // the coarse reader's
    const RunFindings* findings = nullptr;
    // The decoders' answers, in runs that read a detector, rails or an ACK channel.
    const AnswerTotals* answers = nullptr;
    // The capture read, with its edges when the run was kept whole.
    const hostside::Capture* capture = nullptr;
    // Interrupted while the input was still open: the measurement may be
    // unfinished (its reader still runs), so nothing is reported from it.
    bool inputStillOpen = false;

    bool Coarse() const { return !coarseNotice.empty(); }
    U64 Frames() const { return preambles + dataFrames + checksums + unknownFrames; }
    // Every checksum frame ends one packet.
    U64 Packets() const { return Coarse() ? coarsePackets : checksums; }

    void Count(const Frame& frame);
    void Count(const hostside::Marker& marker) { ++markersByType[marker.type]; }
};

}  // namespace app
