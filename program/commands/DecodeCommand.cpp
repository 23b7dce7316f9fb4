#include "commands/DecodeCommand.h"

#include <memory>

#include "output/ExportTarget.h"
#include "output/JsonLinesWriter.h"
#include "output/PacketCsvWriter.h"
#include "output/PacketWriter.h"
#include "output/TableWriter.h"
#include "run/Run.h"
#include "run/SourceFactory.h"

namespace app {

namespace {

// Below the plug-in's rate there are no frames: the packets are the lines.
std::unique_ptr<Output> ShownOutput(const DecodeOptions& options, const RunPlan& plan,
                                    std::ostream& out) {
    if (options.json) return std::make_unique<JsonLinesWriter>(out, !options.quiet);
    if (options.packets || plan.Coarse()) {
        return std::make_unique<PacketWriter>(out, plan.rateHz, options.quiet);
    }
    return std::make_unique<TableWriter>(out, plan.rateHz,
                                         TableStyle{!options.quiet, options.markers});
}

}  // namespace

int RunDecode(PluginHost& host, const DecodeOptions& options, std::ostream& out,
              std::unique_ptr<Output> also) {
    return Run(host, options, [&](const RunPlan& plan, Outputs& outputs) {
        // The export path is checked before the capture is read, so a bad
        // one costs no reading.
        std::unique_ptr<Output> exported;
        if (!options.exportPath.empty()) {
            exported = std::make_unique<ExportOutput>(
                host.Session(), options.exportPath, options.base, plan.source->Name(), plan.rateHz,
                plan.pluginMinimumHz, EndlessInput(options));
        }
        outputs.Add(ShownOutput(options, plan, out));
        if (!options.packetsCsvPath.empty()) {
            outputs.Add(std::make_unique<PacketCsvWriter>(options.packetsCsvPath, plan.rateHz));
        }
        if (exported) outputs.Add(std::move(exported));
        if (also) outputs.Add(std::move(also));
    });
}

}  // namespace app
