// Host-side door to an AnalyzerResults' store.
#pragma once

#include "ResultsStore.h"
#include "analyzer/AnalyzerResults.h"

class ResultsAccess {
public:
    static ResultsStore& Store(AnalyzerResults& results) { return *results.store; }
};
