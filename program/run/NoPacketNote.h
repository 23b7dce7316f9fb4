// What to tell a user whose capture has edges but gave no packet at all: the
// likely causes, the ones this run makes likely first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace app {

struct RunFacts {
    U64 edges = 0;
    std::vector<std::string> channels;  // the capture's
    unsigned channel = 0;               // the one read
    U32 rateHz = 0;                     // the rate read at
    U32 statedRateHz = 0;               // the file's own, 0 when it states none
    U32 fittingRateHz = 0;              // the rate its widths fit as DCC, 0 when none does
    // Read from a logic analyzer: it samples at the rate it was set to, so
    // the rate is no cause, and its other channels are probes to move to.
    bool device = false;
    // The track read from two rails (whatever channel was named): P and N.
    std::optional<unsigned> railP, railN;
};

// "12252 edges but no DCC packet: ..."; empty when there are no edges.
std::string NoPacketNote(const RunFacts& facts);

}  // namespace app
