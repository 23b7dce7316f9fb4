/*
 * Decodes one input through Run with a single output that builds an HTML page. The page's path is
 * settled and the file opened first, then the callback fills in the page's choices from the
 * options and adds the output to the run.
 */
#include "commands/ViewCommand.h"

#include <filesystem>
#include <memory>

#include "capture/QuotedText.h"
#include "commands/UserError.h"
#include "output/ViewPage.h"
#include "run/Run.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// A capture in a file is titled without its directories, "runs/a.sr" as "a.sr"; the other inputs
// have no path and use their descriptive name.
std::string Title(const ViewOptions& options, const std::string& sourceName) {
    const std::string& input = options.decode.input;
    if (input.empty() || input == "-") return sourceName;
    return fs::path(input).filename().string();
}

}  // namespace

// Only the last extension is replaced and the directory stays: "runs/a.1.sr" gives
// "runs/a.1.html".
std::string DefaultViewPath(const std::string& input) {
    if (input.empty()) return "simulated-signal.html";
    fs::path path(input);
    path.replace_extension(".html");
    return path.string();
}

int RunView(PluginHost& host, const ViewOptions& options, std::ostream& out) {
    if (options.decode.input == "-" && options.output.empty()) {
        throw UserError(
            "standard input has no name to make the page's name from; give one with "
            "-o FILE.html");
    }
    // A place that cannot be written fails before the decoding.
    PageFile page(options.output.empty() ? DefaultViewPath(options.decode.input) : options.output);
    return Run(host, options.decode, [&](const RunPlan&, Outputs& outputs) {
        const std::string& input = options.decode.input;
        PageChoice choice;
        choice.fromSeconds = options.fromSeconds;
        choice.toSeconds = options.toSeconds;
        // Keeps the path as given, unlike the title.
        choice.sourceName = input.empty()  ? "simulated signal"
                            : input == "-" ? "standard input"
                                           : input;
        // The page is UTF-8 and markup whatever bytes the name holds.
        choice.title = capture::EscapedMessage(Title(options, choice.sourceName));
        choice.base = options.decode.base;
        outputs.Add(std::make_unique<ViewPage>(host.Session(), page, choice, out));
    });
}

}  // namespace app
