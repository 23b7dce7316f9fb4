// A session's texts: the plug-in's bubble and table strings, and its export.
#include <mutex>
#include <string>
#include <utility>

#include "SessionAccess.h"
#include "hostside/AnalyzerSession.h"

namespace hostside {

using namespace session;

namespace {

// Runs a text request on the current results and returns the list it left.
template <typename Request>
std::vector<std::string> TextRequest(Analyzer& analyzer, bool clearFirst, Request request) {
    AnalyzerCore& core = AnalyzerAccess::Core(analyzer);
    // Held from the clearing to the copy: all requests share one string list, and a second request
    // in between would mix its texts into this one.
    std::lock_guard<std::mutex> textLock(core.textMutex);
    return WithResults(analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        // Also makes the use of *store below valid, since WithResults passes a null store only
        // when results is null.
        AnalyzerResults& target = RequireResults(results);
        // Without this, strings from an earlier request stay in the list unless the plug-in clears
        // them itself.
        if (clearFirst) target.ClearResultStrings();
        request(target, *store);
        // Copied while the locks are held, so the next request cannot change what the caller
        // received.
        return store->strings.Copy();
    });
}

}  // namespace

std::vector<std::string> AnalyzerSession::BubbleTexts(U64 frameIndex, DisplayBase base) {
    Analyzer& plugin = *analyzer;
    return TextRequest(plugin, false, [&](AnalyzerResults& results, ResultsStore& store) {
        // Chosen inside the request, so the channel comes from the same store that receives the
        // texts.
        Channel channel = BubbleChannel(plugin, store);
        results.BuildBubbleText(frameIndex, channel, base);
    });
}

// The only text request that lets the caller decide on clearing; the others pass false.
std::vector<std::string> AnalyzerSession::FrameTableTexts(U64 frameIndex, DisplayBase base,
                                                          bool clearFirst) {
    return TextRequest(*analyzer, clearFirst, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildFrameTableText(frameIndex, base);
    });
}

std::vector<std::string> AnalyzerSession::PacketTableTexts(U64 packetId, DisplayBase base) {
    return TextRequest(*analyzer, false, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildPacketTableText(packetId, base);
    });
}

std::vector<std::string> AnalyzerSession::TransactionTableTexts(U64 transactionId,
                                                                DisplayBase base) {
    return TextRequest(*analyzer, false, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildTransactionTableText(transactionId, base);
    });
}

// Asks the plug-in for nothing: it copies what the last request left, or returns an empty list
// when there are no results.
std::vector<std::string> AnalyzerSession::ResultStrings() const {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? std::vector<std::string>() : store->strings.Copy();
    });
}

void AnalyzerSession::Export(const std::string& path, DisplayBase base, ExportProgress progress) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        AnalyzerResults& target = RequireResults(results);
        // Checks frames only, so a run that released just its markers can still be exported.
        RequireWhole(store, "the run for its export");
        // Set after both checks, so a refused export leaves no callback behind.
        store->exportProgress = std::move(progress);
        try {
            target.WriteExportFile(path.c_str(), base, 0);
        } catch (...) {
            // Cleared on the failure path too, before the plug-in's exception goes on to the
            // caller unchanged.
            store->exportProgress = nullptr;
            throw;
        }
        // The callback may capture things that do not outlive this call.
        store->exportProgress = nullptr;
    });
}

}  // namespace hostside
