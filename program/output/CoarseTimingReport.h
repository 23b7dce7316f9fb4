// `railsnoop timing` of a capture below the plug-in's minimum rate: what the
// coarse reader's packets show (counts, preamble lengths, packet rate, gaps,
// cutouts, the preamble rules), as text or one JSON object. The rows of a
// few microseconds (half-bit windows, skews, cutout edges) are left out, and
// the report says why.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "coarse/PacketTiming.h"
#include "timing/ReportContext.h"

namespace app {

struct CoarseReportFacts {
    std::string source;  // the file as the user named it
    std::string notice;  // the coarse reader's line (see CoarseNotice)
    std::uint64_t samples = 0;
    std::uint64_t edges = 0;
    // --ignore-pulses: the widest pulse dropped, in samples, and how many.
    std::optional<std::uint64_t> maxPulse;
    std::uint64_t pulsesDropped = 0;
    std::uint64_t widestDropped = 0;
    timing::PacketEndings packets;  // how the packets ended, as every command counts them
};

void WriteCoarseTimingText(const coarse::PacketTiming& timing, const CoarseReportFacts& facts,
                           std::ostream& out);
void WriteCoarseTimingJson(const coarse::PacketTiming& timing, const CoarseReportFacts& facts,
                           std::ostream& out);

}  // namespace app
