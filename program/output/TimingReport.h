// The timing report as an output of the run (`railsnoop timing`): once the
// pass is over, what it measured of the edges (at the plug-in's rates) or
// what the coarse reader's packets show (below them), as text or one JSON
// object, and the SVG plot when asked.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "capture/QuotedText.h"
#include "output/Output.h"
#include "output/TemporaryOutput.h"

namespace timing {
class TimingAnalyzer;
}

namespace app {

// The plot file is opened when made, so a path that cannot be written
// costs no reading, and written after the run, under a hidden temporary name
// put in place once whole (TemporaryOutput): a refused or failed plot leaves
// the name as it was, and a device is written as it is, never removed.
class PlotFile {
public:
    explicit PlotFile(const std::string& path);
    // Below the plug-in's rate nothing is measured to draw: no file is left.
    void Refuse(U32 rateHz);
    void Write(const timing::TimingAnalyzer& timing, const std::string& title);

private:
    std::string path;
    std::optional<TemporaryOutput> temporary;
    std::ofstream file;  // closed before the temporary file is removed
};

class TimingReport : public Output {
public:
    TimingReport(std::ostream& out, bool json, const std::string& plotPath);
    // The capture as the user named it, once the run is planned.
    // The name as given; the report shows it with control bytes and bytes
    // that are not UTF-8 escaped (the text, the JSON and the plot alike).
    void SetSourceName(const std::string& name) { sourceName = capture::EscapedMessage(name); }

    RunNeeds Needs() const override { return {.timing = true}; }
    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    EventsTaken Takes() const override { return {false, false, false}; }
    WriterPlace Place() const override { return WriterPlace::AnyThread; }
    void WriteSummary(const Summary& summary) override;

private:
    void WriteMeasured(const Summary& summary);
    void WriteCoarse(const Summary& summary);

    std::ostream& out;
    bool json;
    PlotFile plot;
    std::string sourceName;
};

}  // namespace app
