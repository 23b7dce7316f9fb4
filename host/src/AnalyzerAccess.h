// Host-side door to an Analyzer's private state.
#pragma once

#include "AnalyzerCore.h"
#include "analyzer/Analyzer.h"

class AnalyzerAccess {
public:
    static AnalyzerCore& Core(Analyzer& analyzer) { return *analyzer.core; }
};
