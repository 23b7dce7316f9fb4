// Several captures in one command: `railsnoop decode A.sr B.sr ...` (and
// `timing`). Each capture is decoded by a run of its own, several runs at
// once on the machine's cores; each run's output waits in a temporary file
// until the captures before it are printed, so the output reads as the runs
// one after another in the order given, and memory stays that of the runs at
// work whatever the count. Text output puts "==> NAME <==" before each
// capture's own output; in JSON Lines each object starts with "file". A
// capture that cannot be decoded is reported in its place and the others
// still decode. The totals over all come last.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/Options.h"
#include "output/Output.h"
#include "run/PluginHost.h"

namespace app {

// One capture's run (RunDecode or RunTiming): input names the capture, the
// output goes to out, and also is one more output to add to the run.
using CaptureRun = std::function<int(PluginHost& host, const DecodeOptions& input,
                                     std::ostream& out, std::unique_ptr<Output> also)>;

struct ManyCaptures {
    std::vector<std::string> files;
    DecodeOptions input;  // what every run reads the same way
    bool json = false;
    PluginChoice plugin;
};

// Throws UserError for standard input among the files, or for an option
// given that names one file for all the runs (given: such options' names).
void CheckManyCaptures(const ManyCaptures& many, const std::vector<std::string>& given);

// Runs every capture and prints as above; the exit status is the worst of
// them: interrupted, then bad input, then 0.
int RunManyCaptures(const ManyCaptures& many, const CaptureRun& run);

}  // namespace app
