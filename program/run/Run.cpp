/*
 * Plans the run, lets the caller choose its outputs, picks the channels, writes the start, then
 * makes one pass with the reader planned.
 */
#include "run/Run.h"

#include "run/CaptureDescription.h"
#include "run/Pass.h"
#include "terminal/InterruptWatch.h"

namespace app {

int Run(PluginHost& host, const DecodeOptions& options, const OutputChoice& choose) {
    // Declared first, so it is destroyed after the plan and outputs.
    InterruptWatch interrupts;
    RunPlan plan = PlanRun(options, host.Session());
    Outputs outputs;
    choose(plan, outputs);
    PlanChannels(plan, options);
    outputs.WriteStart(DescribeCapture(plan));
    return plan.Coarse() ? RunCoarsePass(plan, outputs) : RunPluginPass(host, plan, outputs);
}

}  // namespace app
