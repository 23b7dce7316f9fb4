// Base of a plug-in's analyzer. The host runs WorkerThread on a thread of its
// own and ends the run by stopping that thread (KillThread); a plug-in's
// destructor calls KillThread first, before it releases anything the run uses.
#pragma once

#include <memory>

#include "analyzer/AnalyzerChannelData.h"
#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerResults.h"
#include "analyzer/AnalyzerSettings.h"
#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"
#include "analyzer/SimulationChannelDescriptor.h"

class AnalyzerCore;

class ANALYZER_API Analyzer {
public:
    Analyzer();
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;
    virtual ~Analyzer();

    virtual void WorkerThread() = 0;
    virtual U32 GenerateSimulationData(U64 newestSampleRequested, U32 sampleRate,
                                       SimulationChannelDescriptor** simulationChannels) = 0;
    virtual U32 GetMinimumSampleRateHz() = 0;
    virtual const char* GetAnalyzerName() const = 0;
    virtual bool NeedsRerun() = 0;

    void SetAnalyzerSettings(AnalyzerSettings* settings);
    void SetAnalyzerResults(AnalyzerResults* results);
    U32 GetSampleRate() const;
    U64 GetTriggerSample() const;
    U32 GetSimulationSampleRate() const;
    AnalyzerChannelData* GetAnalyzerChannelData(Channel& channel);
    void ReportProgress(U64 sampleNumber);
    // Stops the worker thread and waits for it; does nothing when none runs.
    void KillThread();

private:
    friend class AnalyzerAccess;
    std::unique_ptr<AnalyzerCore> core;
};
