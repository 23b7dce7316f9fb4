// `railsnoop decode`: runs the plug-in over a capture and shows its results.
#pragma once

#include <memory>
#include <ostream>

#include "run/CoarseTimingReport.h"
#include "commands/Options.h"
#include "run/PluginHost.h"
#include "output/ResultWriter.h"
#include "coarse/PacketTiming.h"
#include "timing/TimingAnalyzer.h"

namespace app {

// What another command makes of a decoding pass (`railsnoop timing`): it
// measures the edges in the same pass, takes the plug-in's results in a
// writer of its own, and reports in place of the summary.
class PassExtension {
public:
    virtual ~PassExtension() = default;
    // Once the run's rate is known, before reading starts; null: no measurement.
    virtual timing::TimingAnalyzer* Timing(U32 rateHz) = 0;
    virtual std::unique_ptr<ResultWriter> Writer(U32 rateHz) = 0;
    // After the pass, the run's totals (with any pulses dropped).
    virtual void Report(const Summary& totals) = 0;
    // True for one that shows the whole run after the pass (the view): the
    // capture then keeps its edges and the session its results.
    virtual bool KeepsRun() const { return false; }
    // The capture the pass reads, once it is attached.
    virtual void Attached(const std::shared_ptr<hostside::Capture>&) {}
    // Below the plug-in's minimum rate there is no plug-in pass and no
    // measurement of the edges: after reading, what the coarse reader's
    // packets show. One that cannot take such a reading refuses before it
    // (as the view does).
    virtual void ReportCoarse(const coarse::PacketTiming&, const CoarseReportFacts&) {}
};

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out,
              PassExtension* extension = nullptr);

}  // namespace app
