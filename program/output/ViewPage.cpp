/*
 * Builds the browser page of a run and puts it under its final name only when whole. WriteStart
 * turns the chosen times into samples early, so that the collector and the window gather for that
 * stretch alone. WriteSummary works the window out again against the capture's real length, fills
 * a ViewModel from the collector, the window and the summary, then writes and commits it. An
 * interrupted run returns or throws before the commit, so no finished page appears.
 */
#include "output/ViewPage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "capture/QuotedText.h"
#include "commands/UserError.h"
#include "output/CaptureHeader.h"
#include "output/RunFindings.h"
#include "terminal/InterruptWatch.h"
#include "timing/TimingAnalyzer.h"
#include "timing/TimingPlot.h"
#include "view/PageWriter.h"

namespace app {

namespace {

// Rounds to the nearest sample, since the product can fall just short of a whole number: 0.29 s at
// 100 Hz comes to 28.999... and must give 29, not 28.
U64 SampleOf(double seconds, U32 rate) {
    return static_cast<U64>(std::llround(seconds * static_cast<double>(rate)));
}

// With 1000 samples at 100 Hz, --from 2 --to 20 gives [200, 1000), the end being cut to the
// capture. A start at or past the end, or a window without samples, is refused, but a capture of
// no samples passes both tests.
SampleWindow WindowOf(const PageChoice& choice, const hostside::Capture& capture, U32 rate) {
    const U64 total = capture.TotalSamples();
    SampleWindow window{0, total};
    if (choice.fromSeconds) window.first = SampleOf(*choice.fromSeconds, rate);
    if (choice.toSeconds) window.end = std::min(total, SampleOf(*choice.toSeconds, rate));
    const double length = static_cast<double>(total) / rate;
    if (window.first >= total && total > 0) {
        // fromSeconds is certainly set here: without it the window starts at 0, which cannot reach
        // a total above 0.
        throw UserError(choice.sourceName + ": --from " + std::to_string(*choice.fromSeconds) +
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
        // A span of no length is widened to one sample, so that it can still be marked.
        const view::SampleSpan span{start(event), std::max(end(event), start(event) + 1)};
        if (span.end > window.first && span.start < window.end) spans.push_back(span);
    }
    return spans;
}

// The histograms of the window alone, measured as the edges passed (those
// the glitch filter let through, as the pass measured them); the whole
// capture's are the pass's own.
std::string TimingPicture(const Summary& summary, SampleWindow window, ViewWindow& gathered,
                          const std::string& title) {
    // Without measurements the page gets an empty picture.
    if (summary.timing == nullptr) return {};
    std::ostringstream plot;
    const hostside::Capture& capture = *summary.capture;
    timing::TimingAnalyzer* windowed = gathered.Timing(window.end);
    if ((window.first == 0 && window.end == capture.TotalSamples()) || windowed == nullptr) {
        timing::WriteTimingPlot(*summary.timing, title, plot);
        return plot.str();
    }
    timing::WriteTimingPlot(*windowed, title, plot);
    return plot.str();
}

// The level at the window's first sample: every edge up to it toggled the
// capture's first level.
bool LevelAt(const hostside::Capture& capture, const view::EdgeSummary& edges) {
    // Each edge flips the level, so only an odd count changes it: a capture that starts high is
    // low after 3 edges and high again after 4.
    return (capture.InitialLevel() == BitHigh) != (edges.UpToFirst() % 2 == 1);
}

// Below the plug-in's rate the page has the coarse reader's packets and no
// plug-in frames: it says so at the top.
std::string ReaderNote(const Summary& summary) {
    if (!summary.Coarse()) return {};
    return summary.coarseNotice +
           ". No plug-in bubbles or markers are drawn: the plug-in reads nothing at this rate, "
           "whose samples are too far apart to judge a half-bit's few microseconds; the packets "
           "below are the coarse reader's, and there are no half-bit histograms.";
}

}  // namespace

PageFile::PageFile(std::string path) : path(std::move(path)) {
    try {
        // Needs this->path: the bare name is the parameter, whose text has been moved into the
        // member.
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

void PageFile::Commit() {
    // The two names are equal when the target is written directly, as a device is; size is then
    // not set and the closing message leaves it out. The position is read before the close, after
    // which the stream can no longer give it.
    if (temporary->Path() != path) size = out.tellp();
    out.close();
    // Tested after the close, which writes out the last buffered bytes and can itself fail.
    if (out.fail()) {
        throw UserError(path +
                        ": writing the page failed (disk full?); free some space or give "
                        "another place with -o FILE.html");
    }
    temporary->Commit();
}

ViewPage::ViewPage(hostside::AnalyzerSession& session, PageFile& page, PageChoice choice,
                   std::ostream& out)
    : page(page), choice(std::move(choice)), out(out), collector(session) {}

// Joins what the histograms, the fault notes and the window's edge and glitch gathering need. The
// recent frames are for the collector, which asks for a type's texts only after the batch that
// brought it.
RunNeeds ViewPage::Needs() const {
    return {.timing = true,
            .timingEvents = true,
            .faultNotes = true,
            .glitches = window.Glitches(),
            .trackEdges = window.Track(),
            .railPEdges = window.RailP(),
            .railNEdges = window.RailN(),
            .recentFrames = true};
}

void ViewPage::WriteStart(const CaptureHeader& header) {
    // Seconds cannot be turned into samples without a rate; the collector then keeps its default
    // window, which takes in everything.
    if (header.sampleRateHz == 0) return;
    // Until --from or --to narrows it, the window runs from 0 to the largest sample number.
    SampleWindow asked{0, ~U64{0}};
    if (choice.fromSeconds) asked.first = SampleOf(*choice.fromSeconds, header.sampleRateHz);
    if (choice.toSeconds) asked.end = SampleOf(*choice.toSeconds, header.sampleRateHz);
    collector.KeepOnly(asked);
    // The columns of dense stretches are laid out for the window's length
    // when it is known before the edges come.
    U64 layoutEnd = header.samples != 0 ? std::min(asked.end, header.samples) : 0;
    if (layoutEnd == 0 && choice.toSeconds) layoutEnd = asked.end;
    window.Open(asked, layoutEnd, header.sampleRateHz,
                choice.fromSeconds.has_value() || choice.toSeconds.has_value());
}

void ViewPage::WriteSummary(const Summary& summary) {
    if (summary.inputStillOpen) {
        std::cerr << "railsnoop: interrupted while the input was still open: nothing to report\n";
        return;
    }
    if (summary.interrupted) {
        std::cerr << "railsnoop: interrupted: no page written\n";
        return;
    }
    const hostside::Capture& capture = *summary.capture;
    // Unlike the window asked for in WriteStart, this one is cut to the samples really captured,
    // and it may throw before anything is taken from the collector.
    const SampleWindow shown = WindowOf(choice, capture, summary.sampleRateHz);
    view::ViewModel model = collector.Finish(shown);
    model.sampleRateHz = capture.SampleRate();
    if (const view::EdgeSummary* edges = window.TrackEdges()) {
        model.edges = edges;
        model.levelAtFirst = LevelAt(capture, *edges);
    }
    const AnswerTotals* answers = summary.answers;
    // The rails are shown only as a pair. The test on one rail's edges stands for both, so the two
    // must have been gathered together.
    if (answers != nullptr && answers->railP != nullptr && answers->railN != nullptr &&
        window.RailEdges(true) != nullptr) {
        model.railP = window.RailEdges(true);
        model.railN = window.RailEdges(false);
        model.railPAtFirst = LevelAt(*answers->railP, *model.railP);
        model.railNAtFirst = LevelAt(*answers->railN, *model.railN);
    }
    model.cutouts = SpansIn(
        summary.findings->cutouts, shown, [](const auto& c) { return c.begin; },
        [](const auto& c) { return c.end; });
    if (const view::GlitchSummary* glitches = window.GlitchesIn()) {
        model.glitches = glitches->Whole();
        model.glitchBlocks = glitches->Counted(shown.end);
    }
    // Stays 0 when no glitches were gathered, so the closing message can always name a count.
    const U64 glitchCount = window.GlitchesIn() ? window.GlitchesIn()->Count() : 0;
    model.title = choice.title;
    model.defaultBase = static_cast<std::uint32_t>(choice.base);
    model.timingPicture = TimingPicture(summary, shown, window, model.title);
    model.readerNote = ReaderNote(summary);
    view::WritePage(model, page.Stream());
    // A signal while the page was made: it is left unwritten, as when one
    // comes during the run.
    if (InterruptWatch::Requested()) throw Interrupted("interrupted: no page written");
    page.Commit();
    // Read after Commit(), which is where the size is taken.
    const auto size = page.Size();
    out << "wrote " << capture::EscapedMessage(page.Path()) << " ("
        << (size ? std::to_string(*size) + " bytes: " : "") << model.frames.size() << " frames, "
        << model.markers.size() << " markers, " << model.packets.size() << " packets, "
        << model.cutouts.size() << " cutouts, " << glitchCount
        << " glitches); open it in a browser\n";
    // A page of a capture that gave no packet says little: say why, as decode does.
    if (!summary.noPacketNote.empty()) {
        std::cerr << "railsnoop: note: " << capture::EscapedMessage(summary.noPacketNote) << "\n";
    }
}

}  // namespace app
