// A session: one analyzer of a loaded plug-in, from its creation to its end.
#include "hostside/AnalyzerSession.h"

#include "SessionAccess.h"

namespace hostside {

using namespace session;

AnalyzerSession::AnalyzerSession(const PluginLibrary& pluginLibrary) : library(pluginLibrary) {
    // When this yields null the constructor throws, so the destructor does not run and
    // DestroyAnalyzer is never handed the null pointer.
    analyzer = library.CreateAnalyzer();
    if (analyzer == nullptr) {
        throw HostError("the plug-in " + library.Path() +
                        " returned no analyzer from CreateAnalyzer: check the plug-in build");
    }
}

AnalyzerSession::~AnalyzerSession() {
    // Stop comes first, so that the analyzer is destroyed only after the session has been stopped.
    Stop();
    library.DestroyAnalyzer(analyzer);
}

std::string AnalyzerSession::Name() const {
    const char* name = analyzer->GetAnalyzerName();
    // A std::string may not be built from a null pointer, so a missing name becomes an empty one.
    return name == nullptr ? std::string() : std::string(name);
}

U32 AnalyzerSession::MinimumSampleRateHz() {
    return analyzer->GetMinimumSampleRateHz();
}

bool AnalyzerSession::NeedsRerun() {
    return analyzer->NeedsRerun();
}

}  // namespace hostside
