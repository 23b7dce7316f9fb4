// Loads the plug-in and sets its controls the way a user confirming the
// settings dialog would.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hostside/AnalyzerSession.h"
#include "hostside/PluginLibrary.h"

namespace app {

struct PluginChoice {
    std::string path;  // empty: libRailsnoop.so next to the program
};

struct SettingsChoice {
    std::optional<std::string> settingsText;  // --settings: replaces the controls
    std::optional<bool> strict;               // --strict
    std::optional<unsigned> channelIndex;     // the capture channel the signal is on
};

// The plug-in library and one analyzer session over it.
class PluginHost {
public:
    explicit PluginHost(const PluginChoice& choice);

    hostside::AnalyzerSession& Session() { return *session; }
    const hostside::PluginLibrary& Library() const { return *library; }

    // Sets the channel chooser and the check box, then applies them; or loads
    // the settings text instead when one is given.
    void Configure(const SettingsChoice& choice);

private:
    std::unique_ptr<hostside::PluginLibrary> library;
    std::unique_ptr<hostside::AnalyzerSession> session;
};

// Where the plug-in is by default: next to the running program.
std::string DefaultPluginPath();

}  // namespace app
