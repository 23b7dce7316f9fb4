// Inside of AnalyzerSettings: what the plug-in declared, as the host reads it.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerSettingInterface.h"
#include "hostside/AnalyzerSession.h"

class SettingsRecord {
public:
    std::vector<AnalyzerSettingInterface*> controls;  // not owned, in order of adding
    std::vector<hostside::ExportOption> exportOptions;
    std::vector<hostside::RegisteredChannel> channels;
    std::string returnString;
};
