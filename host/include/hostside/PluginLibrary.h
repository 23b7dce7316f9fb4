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
