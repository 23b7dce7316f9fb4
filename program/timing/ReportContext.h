// What a timing report says beside the measurement itself: where the signal
// came from, what the plug-in decoded in the same pass, what was dropped
// before it, and how fine the rows may be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace timing {

// How the packets of the run ended, counted from the packets every command
// shows (not from this measurement's own reading of the bits).
struct PacketEndings {
    std::uint64_t whole = 0;   // read to their end bit
    std::uint64_t broken = 0;  // broken off by the signal
    std::uint64_t cutOff = 0;  // cut off by the end of the capture
};

struct ReportContext {
    std::string source;                     // the file as the user named it
    std::uint64_t decodedPackets = 0;       // packets the plug-in read in the same pass
    PacketEndings packets;
    std::optional<std::uint64_t> maxPulse;  // --ignore-pulses, in samples
    std::uint64_t pulsesDropped = 0;
    std::uint64_t widestDropped = 0;
    // A reading coarser than the standards' few microseconds leaves out the
    // rows it cannot judge (half-bit windows, skews) instead of guessing them.
    bool microsecondRows = true;
};

}  // namespace timing
