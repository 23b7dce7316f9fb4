/*
 * Forwards the calls made on an Analyzer to the AnalyzerCore it owns, so that settings, results,
 * rates, progress and channel data live in one place shared by the host and the worker.
 */
#include "analyzer/Analyzer.h"

#include <mutex>
#include <shared_mutex>

#include "AnalyzerCore.h"
#include "ResultsAccess.h"

Analyzer::Analyzer() : core(std::make_unique<AnalyzerCore>()) {}

// A plug-in stops the run first in its own destructor; this one catches a
// plug-in that forgot, before the core goes away under a running worker.
Analyzer::~Analyzer() {
    KillThread();
}

void Analyzer::SetAnalyzerSettings(AnalyzerSettings* settings) {
    core->settings = settings;
}

void Analyzer::SetAnalyzerResults(AnalyzerResults* results) {
    // Exclusive, so this waits until readers holding the guard shared are done with the old
    // pointer. Null only unregisters: the store calls below are skipped.
    std::unique_lock<std::shared_mutex> guard(core->resultsGuard);
    core->results = results;
    if (results == nullptr) return;
    ResultsStore& store = ResultsAccess::Store(*results);
    store.WatchedBy(core->Run());
    if (core->paceResults.load(std::memory_order_relaxed)) store.PaceWith(core->Run());
}

U32 Analyzer::GetSampleRate() const {
    return core->sampleRate.load(std::memory_order_relaxed);
}

U64 Analyzer::GetTriggerSample() const {
    return core->triggerSample.load(std::memory_order_relaxed);
}

U32 Analyzer::GetSimulationSampleRate() const {
    return core->simulationSampleRate.load(std::memory_order_relaxed);
}

AnalyzerChannelData* Analyzer::GetAnalyzerChannelData(Channel& channel) {
    return core->ChannelData(channel);
}

void Analyzer::ReportProgress(U64 sampleNumber) {
    // Relaxed is enough for a lone position that publishes no other data.
    core->progress.store(sampleNumber, std::memory_order_relaxed);
}

void Analyzer::KillThread() {
    core->Stop();
}
