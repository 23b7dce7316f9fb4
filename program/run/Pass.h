// One pass over a capture, as planned: the source's reader streams the
// edges of the DCC channel; the track reader (the plug-in, or the coarse
// reader below its rate) and the timing measurement read them as they come;
// what they read goes to the outputs as events in time order, then the
// summary. Each returns the program's exit status.
#pragma once

#include "output/Output.h"
#include "run/PluginHost.h"
#include "run/RunPlan.h"

namespace app {

int RunPluginPass(PluginHost& host, RunPlan& plan, Output& outputs);
int RunCoarsePass(RunPlan& plan, Output& outputs);

}  // namespace app
