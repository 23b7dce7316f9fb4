// The --export file. The plug-in's export says nothing when it cannot write,
// so the program checks the path before the run and the file after it.
#pragma once

#include <string>

#include "hostside/AnalyzerSession.h"
#include "output/Output.h"

namespace app {

// What is wrong with the name given to --export ("" when nothing): none at
// all, or an option word the command line took for it.
std::string ExportNameProblem(const std::string& path);

// Throws UserError when the name is refused, its extension is not one the
// plug-in's export declares (a device or a pipe aside), or the file cannot be
// created or written.
void CheckExportPath(const hostside::AnalyzerSession& session, const std::string& path);

// Runs the plug-in's export of the run's frames and confirms that the file
// holds the header and a line for each of them; throws UserError otherwise.
void RunExport(hostside::AnalyzerSession& session, const std::string& path, DisplayBase base);

// --export as an output of the run: the path is checked when it is made,
// before the capture is read, and the plug-in's export runs once the pass is
// over, even after damage or an interrupt, from every frame it kept.
class ExportOutput : public Output {
public:
    // Throws UserError below the plug-in's rate (it reads nothing there), on
    // an input that may never end (`endless` says why and what to do; the
    // frames the export reads are kept in memory to the end, so an endless
    // stream would grow without bound), or for a path CheckExportPath refuses.
    ExportOutput(hostside::AnalyzerSession& session, std::string path, DisplayBase base,
                 const std::string& sourceName, U32 rateHz, U32 pluginMinimumHz,
                 const std::string& endless);

    RunNeeds Needs() const override { return {.frames = true}; }
    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    EventsTaken Takes() const override { return {false, false, false}; }
    WriterPlace Place() const override { return WriterPlace::AnyThread; }
    void WriteSummary(const Summary&) override { RunExport(session, path, base); }

private:
    hostside::AnalyzerSession& session;
    std::string path;
    DisplayBase base;
};

}  // namespace app
