#include "commands/ViewCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "commands/DecodeCommand.h"
#include "output/TemporaryOutput.h"
#include "commands/UserError.h"
#include "capture/QuotedText.h"
#include "run/ViewCollector.h"
#include "timing/TimingAnalyzer.h"
#include "timing/TimingPlot.h"
#include "view/PageWriter.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The page is written under a hidden temporary name beside its final one and
// renamed into place once whole (TemporaryOutput), so a failed run never
// leaves half a page under that name; a device is written as it is.
class PageFile {
public:
    explicit PageFile(std::string path) : path(std::move(path)) {
        try {
            temporary.emplace(this->path);
            out.open(temporary->Path(), std::ios::binary | std::ios::trunc);
        } catch (const UserError&) {
            // said below, as when the file cannot be opened
        }
        if (!out.is_open()) {
            throw UserError(this->path + ": cannot write the page there (" +
                            std::error_code(errno, std::generic_category()).message() +
                            "); give another place with -o FILE.html");
        }
    }
    std::ostream& Stream() { return out; }
    const std::string& Path() const { return path; }
    // Bytes of the page once committed; none for a device, which has no size.
    std::optional<std::streamoff> Size() const { return size; }
    void Commit() {
        if (temporary->Path() != path) size = out.tellp();
        out.close();
        if (out.fail()) {
            throw UserError(path +
                            ": writing the page failed (disk full?); free some space or give "
                            "another place with -o FILE.html");
        }
        temporary->Commit();
    }

private:
    std::string path;
    std::optional<TemporaryOutput> temporary;
    std::ofstream out;  // closed before the temporary file is removed
    std::optional<std::streamoff> size;
};

U64 SampleOf(double seconds, U32 rate) {
    return static_cast<U64>(std::llround(seconds * static_cast<double>(rate)));
}

SampleWindow WindowOf(const ViewOptions& options, const hostside::Capture& capture, U32 rate,
                      const std::string& name) {
    const U64 total = capture.TotalSamples();
    SampleWindow window{0, total};
    if (options.fromSeconds) window.first = SampleOf(*options.fromSeconds, rate);
    if (options.toSeconds) window.end = std::min(total, SampleOf(*options.toSeconds, rate));
    const double length = static_cast<double>(total) / rate;
    if (window.first >= total && total > 0) {
        throw UserError(name + ": --from " + std::to_string(*options.fromSeconds) +
                        " s is past the capture's end at " + std::to_string(length) +
                        " s; give an earlier time");
    }
    if (window.end <= window.first && total > 0) {
        throw UserError(
            "--to must come after --from (and after the capture's start): the "
            "window given holds no samples");
    }
    return window;
}

// The spans that reach into the window, as the page marks them.
template <typename Event, typename Start, typename End>
std::vector<view::SampleSpan> SpansIn(const std::vector<Event>& events, SampleWindow window,
                                      Start start, End end) {
    std::vector<view::SampleSpan> spans;
    for (const Event& event : events) {
        const view::SampleSpan span{start(event), std::max(end(event), start(event) + 1)};
        if (span.end > window.first && span.start < window.end) spans.push_back(span);
    }
    return spans;
}

std::string Title(const ViewOptions& options, const std::string& sourceName) {
    const std::string& input = options.decode.input;
    if (input.empty() || input == "-") return sourceName;
    return fs::path(input).filename().string();
}

// The view as an extension of one decoding pass: it keeps the capture's edges
// and the plug-in's results, measures the timing in the same pass, and writes
// the page in place of the summary.
class ViewPass : public PassExtension {
public:
    ViewPass(PluginHost& host, const ViewOptions& options, PageFile& page, std::ostream& out)
        : host(host), options(options), page(page), out(out) {}

    bool KeepsRun() const override { return true; }
    void Attached(const std::shared_ptr<hostside::Capture>& attached) override {
        capture = attached;
    }
    timing::TimingAnalyzer* Timing(U32 rateHz) override {
        timing = std::make_unique<timing::TimingAnalyzer>(rateHz);
        timing->KeepEvents(&cutouts, &glitches);
        return timing.get();
    }
    std::unique_ptr<ResultWriter> Writer(U32 rateHz) override {
        rate = rateHz;
        auto writer = std::make_unique<ViewCollector>(host.Session());
        collector = writer.get();
        return writer;
    }
    void Report(const Summary& totals) override {
        if (totals.interrupted) {
            std::cerr << "railsnoop: interrupted: no page written\n";
            return;
        }
        const std::string name = options.decode.input.empty()  ? "simulated signal"
                                 : options.decode.input == "-" ? "standard input"
                                                               : options.decode.input;
        const SampleWindow window = WindowOf(options, *capture, rate, name);
        view::ViewModel model = collector->Finish(*capture, window);
        model.cutouts = SpansIn(
            cutouts, window, [](const auto& c) { return c.begin; },
            [](const auto& c) { return c.end; });
        model.glitches = SpansIn(
            glitches, window, [](const auto& g) { return g.sample; },
            [](const auto& g) { return g.sample + g.width; });
        model.title = Title(options, name);
        model.defaultBase = static_cast<std::uint32_t>(options.decode.base);
        std::ostringstream plot;
        timing::WriteTimingPlot(*timing, model.title, plot);
        model.timingPicture = plot.str();
        view::WritePage(model, page.Stream());
        page.Commit();
        const auto size = page.Size();
        out << "wrote " << page.Path() << " ("
            << (size ? std::to_string(*size) + " bytes: " : "") << model.frames.size() << " frames, " << model.markers.size()
            << " markers, " << model.packets.size() << " packets, " << model.cutouts.size()
            << " cutouts, " << model.glitches.size() << " glitches); open it in a browser\n";
        // A page of a capture that gave no packet says little: say why, as decode does.
        if (!totals.noPacketNote.empty()) {
            std::cerr << "railsnoop: note: " << capture::EscapedMessage(totals.noPacketNote)
                      << "\n";
        }
    }

private:
    PluginHost& host;
    const ViewOptions& options;
    PageFile& page;
    std::ostream& out;
    U32 rate = 0;
    std::shared_ptr<hostside::Capture> capture;
    std::unique_ptr<timing::TimingAnalyzer> timing;
    std::vector<timing::CutoutSpan> cutouts;  // every one the pass found
    std::vector<timing::Glitch> glitches;
    ViewCollector* collector = nullptr;  // owned by the pass
};

}  // namespace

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
    ViewPass pass(host, options, page, out);
    return RunDecode(host, options.decode, out, &pass);
}

}  // namespace app
