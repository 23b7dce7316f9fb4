#include "commands/TimingCommand.h"

#include <memory>

#include "output/TimingReport.h"
#include "run/Run.h"

namespace app {

int RunTiming(PluginHost& host, const TimingOptions& options, std::ostream& out,
              std::unique_ptr<Output> also) {
    // A plot path that cannot be written fails before the capture is read.
    auto report = std::make_unique<TimingReport>(out, options.json, options.plotPath);
    return Run(host, options.input, [&](const RunPlan& plan, Outputs& outputs) {
        report->SetSourceName(plan.inputName);
        outputs.Add(std::move(report));
        if (also) outputs.Add(std::move(also));
    });
}

}  // namespace app
