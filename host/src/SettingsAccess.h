// Host-side door to an AnalyzerSettings' record.
#pragma once

#include "SettingsRecord.h"
#include "analyzer/AnalyzerSettings.h"

class SettingsAccess {
public:
    static SettingsRecord& Record(AnalyzerSettings& settings) { return *settings.record; }
};
