// `railsnoop simulate -o FILE.sr --packets LIST --answers`: the listed
// packets with a RailCom cutout after each and the answers the list gives,
// written as a session of five channels (track, rails P and N, detector, ACK
// sense) so the answers can be read back at any rate.
#pragma once

#include <istream>
#include <string>

#include "commands/Options.h"

namespace app {

struct SentAnswers {
    unsigned long long packets = 0;
    unsigned long long samples = 0;
    bool whole = true;
};

// What is wrong with a --slow-rail text ("P:US" or "N:US", US 0-20), or
// empty when nothing is.
std::string SlowRailProblem(const std::string& text);

// Writes to path (the temporary name the caller commits).
SentAnswers SendAnswered(std::istream& list, const SimulateOptions& options,
                         const std::string& path);

}  // namespace app
