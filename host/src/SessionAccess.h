// What the parts of AnalyzerSession share: the plug-in's settings, and the
// results read while the run cannot replace them.
#pragma once

#include <optional>
#include <shared_mutex>
#include <string>

#include "AnalyzerAccess.h"
#include "ResultsAccess.h"
#include "SettingsAccess.h"
#include "hostside/HostError.h"

namespace hostside::session {

inline AnalyzerSettings& SettingsOf(Analyzer& analyzer) {
    AnalyzerSettings* settings = AnalyzerAccess::Core(analyzer).settings;
    if (settings == nullptr) {
        throw HostError(
            "the analyzer registered no settings (SetAnalyzerSettings was never "
            "called): rebuild the plug-in so its constructor registers them");
    }
    return *settings;
}

// Runs use(results) while the results object cannot be replaced. When the
// worker is parked (or gone), whatever it added after its last commit is
// published first, so a finished run shows everything it found.
template <typename Use>
auto WithResults(Analyzer& analyzer, Use use) {
    AnalyzerCore& core = AnalyzerAccess::Core(analyzer);
    std::shared_lock<std::shared_mutex> guard(core.resultsGuard);
    ResultsStore* store = core.results == nullptr ? nullptr : &ResultsAccess::Store(*core.results);
    if (store != nullptr && core.IsQuiet()) store->PublishAll();
    return use(core.results, store);
}

inline AnalyzerResults& RequireResults(AnalyzerResults* results) {
    if (results == nullptr) {
        throw HostError(
            "the analyzer has no results yet: start a run (Start) before asking "
            "for texts, frames or an export");
    }
    return *results;
}

// A run that freed results as it passed them on cannot be read whole again.
// An export reads frames only: the plug-in has no way to read markers.
inline void RequireWhole(const ResultsStore* store, const char* what, bool markers = false) {
    if (store != nullptr && (markers ? store->MarkersReleased() : store->FramesReleased())) {
        throw HostError(std::string("cannot read ") + what +
                        ": this run freed its results as they were passed on; keep the run "
                        "whole (no ReleaseResultsBelow) to read them all");
    }
}

// The channel the host passes to bubble requests: the one the plug-in named,
// else its first registered channel.
inline Channel BubbleChannel(Analyzer& analyzer, const ResultsStore& store) {
    if (const std::optional<Channel> named = store.BubbleChannel()) return *named;
    const auto& channels = SettingsAccess::Record(SettingsOf(analyzer)).channels;
    return channels.empty() ? Channel() : channels.front().channel;
}

}  // namespace hostside::session
