// One decoded item as the analyzer library stores it.
#pragma once

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"

class ANALYZER_API Frame {
public:
    Frame();  // every field 0

    U64 startSample;
    U64 endSample;
    U64 dataValue;
    U64 frameKind;
    U8 typeTag;
    U8 frameFlags;
};
