// The --export file. The plug-in's export says nothing when it cannot write,
// so the program checks the path before the run and the file after it.
#pragma once

#include <string>

#include "hostside/AnalyzerSession.h"

namespace app {

// Throws UserError when the file cannot be created or written.
void CheckExportPath(const std::string& path);

// Runs the plug-in's export of the run's frames and confirms that the file
// holds the header and a line for each of them; throws UserError otherwise.
void RunExport(hostside::AnalyzerSession& session, const std::string& path, DisplayBase base);

}  // namespace app
