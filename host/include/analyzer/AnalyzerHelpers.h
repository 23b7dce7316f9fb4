// Formatting and simulation helpers the analyzer library offers plug-ins.
#pragma once

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"

class ANALYZER_API AnalyzerHelpers {
public:
    // Text of a number in a display base, padded to numDataBits (binary,
    // hexadecimal) and never dropping set bits above numDataBits: the text
    // widens instead. Always NUL-terminated within resultStringMaxLength.
    static void GetNumberString(U64 number, DisplayBase displayBase, U32 numDataBits,
                                char* resultString, U32 resultStringMaxLength);

    // Signed seconds from the trigger sample, with enough decimals to resolve
    // one sample at the sample rate.
    static void GetTimeString(U64 sample, U64 triggerSample, U32 sampleRateHz,
                              char* resultString, U32 resultStringMaxLength);

    // The sample, at the simulation rate, that corresponds to targetSample at
    // sampleRate. Exact for every input (128-bit intermediate); a zero
    // sampleRate yields 0.
    static U64 AdjustSimulationTargetSample(U64 targetSample, U32 sampleRate,
                                            U32 simulationSampleRate);
};
