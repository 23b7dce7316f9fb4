// Totals over the captures of one command (`railsnoop decode A.sr B.sr ...`):
// each capture's summary added as its run ends, then printed after the last
// capture's own output, as text or as one JSON object.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "output/Output.h"

namespace app {

struct CaptureTotals {
    U64 captures = 0;  // named on the command line
    U64 decoded = 0;   // read to their end (damaged ones included)
    U64 packets = 0;
    U64 frames = 0;
    U64 flaggedFrames = 0;
    U64 markers = 0;
    U64 samples = 0;
    U64 edges = 0;
    std::vector<std::string> damaged;      // read in part: the rest was unreadable
    std::vector<std::string> failed;       // not decoded at all
    std::vector<std::string> interrupted;  // stopped by a signal
    std::vector<std::string> notStarted;   // a signal came before their turn

    void Add(const std::string& name, const Summary& summary);
    // The capture was not decoded: it could not be opened or read.
    void AddFailure(const std::string& name) { failed.push_back(name); }
    // The totals of every capture into all (each run keeps its own).
    void AddTo(CaptureTotals& all) const;
};

// The totals as a block of text after the captures' own summaries.
void PrintCaptureTotals(const CaptureTotals& totals, std::ostream& out);
// The totals as one JSON line: {"captures":{...}}.
void PrintCaptureTotalsJson(const CaptureTotals& totals, std::ostream& out);

// An output of a run that adds the run's summary to totals, under name.
std::unique_ptr<Output> TotalsOf(CaptureTotals& totals, std::string name);

}  // namespace app
