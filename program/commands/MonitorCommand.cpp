#include "commands/MonitorCommand.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "capture/QuotedText.h"
#include "commands/UserError.h"
#include "monitor/PacedSource.h"
#include "monitor/Playback.h"
#include "output/MonitorOutput.h"
#include "run/Run.h"
#include "run/SourceFactory.h"
#include "terminal/InterruptWatch.h"

namespace app {

double ParseSpeed(const std::string& text) {
    if (text == "max") return 0;
    std::string number = text;
    if (!number.empty() && (number.back() == 'x' || number.back() == 'X')) number.pop_back();
    char* end = nullptr;
    const double speed = std::strtod(number.c_str(), &end);
    if (number.empty() || *end != '\0' || !(speed > 0) || speed > 1e6) {
        throw UserError("--speed " + text +
                        ": give a factor above 0, e.g. 1x (the capture's own pace), 10x, or max "
                        "(as fast as it reads)");
    }
    return speed;
}

int RunMonitor(PluginHost& host, const MonitorOptions& options, std::ostream& out) {
    DecodeOptions input = options.input;
    input.progress = false;  // the screen says how far it is
    MonitorPace pace;
    // A pipe, a FIFO or a device comes at its writer's pace, which is shown.
    pace.follow = !input.device.empty() || input.input == "-" || InputMayPause(input);
    if (pace.follow && options.speed) {
        const std::string what = !input.device.empty() ? "a device"
                                 : input.input == "-"  ? "standard input"
                                                       : "a pipe (" + capture::EscapedMessage(input.input) + ")";
        throw UserError("--speed plays a file at a pace; " + what +
                        " is shown as it comes: leave --speed out");
    }
    pace.speed = options.speed.value_or(1.0);
    if (!::isatty(STDOUT_FILENO)) {
        throw UserError(
            "monitor draws a screen on a terminal, and standard output is none; for lines "
            "another program reads, use 'railsnoop decode --packets' or '--json'");
    }

    std::shared_ptr<const std::atomic<bool>> quitByKey;
    const int status = Run(host, input, [&](RunPlan& plan, Outputs& outputs) {
        auto clock = std::make_shared<monitor::Playback>(plan.rateHz, pace.follow ? 0 : pace.speed);
        // A file is read at its signal's pace, so the run, the screen and
        // an interrupt are all at the same place in it.
        if (!pace.follow && pace.speed > 0) {
            plan.source = std::make_unique<monitor::PacedSource>(std::move(plan.source), clock);
        }
        auto monitor = std::make_unique<MonitorOutput>(out, pace, clock);
        quitByKey = monitor->QuitByKey();
        outputs.Add(std::move(monitor));
    });
    // Quitting with the key is the way out of a monitor, not a failure.
    if (status == InterruptedStatus && quitByKey && quitByKey->load()) return 0;
    return status;
}

}  // namespace app
