// A plug-in library loaded by path, with its three exported entry points.
#pragma once

#include <string>

#include "analyzer/Analyzer.h"
#include "analyzer/AnalyzerExport.h"

namespace hostside {

class ANALYZER_API PluginLibrary {
public:
    // Loads the library; throws HostError naming the path and, where one is
    // missing, the entry point.
    explicit PluginLibrary(const std::string& path);
    // An analyzer built into the program itself, driven exactly like a loaded
    // one (tests, tools); nothing is loaded or unloaded. name labels it in messages.
    PluginLibrary(const std::string& name, Analyzer* (*create)(), void (*destroy)(Analyzer*),
                  const char* (*analyzerName)());
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    const std::string& Path() const { return path; }
    // The exported GetAnalyzerName.
    const char* AnalyzerName() const;
    Analyzer* CreateAnalyzer() const;
    void DestroyAnalyzer(Analyzer* analyzer) const;

private:
    std::string path;
    void* handle = nullptr;
    Analyzer* (*createFn)() = nullptr;
    void (*destroyFn)(Analyzer*) = nullptr;
    const char* (*nameFn)() = nullptr;
};

}  // namespace hostside
