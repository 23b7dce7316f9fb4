// The view page as an output of the run (`railsnoop view`): it keeps what
// the pass read of the window asked for (its edges and glitches as the page
// can hold them, the plug-in's frames and markers, the packets, the cutouts)
// and, once the pass is over, writes one self-contained HTML page of it.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "output/Output.h"
#include "output/TemporaryOutput.h"
#include "output/ViewCollector.h"

namespace app {

// The page is written under a hidden temporary name beside its final one and
// renamed into place once whole (TemporaryOutput), so a failed run never
// leaves half a page under that name; a device is written as it is.
class PageFile {
public:
    // Throws UserError when the place cannot be written.
    explicit PageFile(std::string path);
    std::ostream& Stream() { return out; }
    const std::string& Path() const { return path; }
    // Bytes of the page once committed; none for a device, which has no size.
    std::optional<std::streamoff> Size() const { return size; }
    void Commit();

private:
    std::string path;
    std::optional<TemporaryOutput> temporary;
    std::ofstream out;  // closed before the temporary file is removed
    std::optional<std::streamoff> size;
};

// What the page shows and how it is named.
struct PageChoice {
    std::optional<double> fromSeconds;  // the window; none: the capture's start
    std::optional<double> toSeconds;    // none: its end
    std::string title;                  // the capture's file name
    std::string sourceName;             // as errors name it
    DisplayBase base = Hexadecimal;     // the page's number base at first
};

class ViewPage : public Output {
public:
    // Writes to page, and says on out where it wrote.
    ViewPage(hostside::AnalyzerSession& session, PageFile& page, PageChoice choice,
             std::ostream& out);

    // Its packets show their faults with what was measured at them, in the
    // words of decode.
    RunNeeds Needs() const override;
    FrameTexts TextsNeeded() const override { return collector.TextsNeeded(); }
    void WriteFrame(const FrameView& frame) override { collector.WriteFrame(frame); }
    void WriteMarker(const hostside::Marker& marker) override { collector.WriteMarker(marker); }
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override {
        collector.WritePacket(packet, reading);
    }
    void BeginAnswers() override { collector.BeginAnswers(); }
    void WriteAnswer(const AnswerEvent& event) override { collector.WriteAnswer(event); }
    void EndBatch() override { collector.EndBatch(); }
    void WriteStart(const CaptureHeader& header) override;
    void WriteSummary(const Summary& summary) override;

private:
    PageFile& page;
    PageChoice choice;
    std::ostream& out;
    ViewCollector collector;
    // Mutable: the pass feeds what Needs hands it.
    mutable ViewWindow window;
};

}  // namespace app
