/*
 * Loads the plug-in library, opens an analyzer session on it and applies the run's settings to
 * that session. Configure takes either a whole settings text or single choices, not a mix of both.
 */
#include "app/PluginHost.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/UserError.h"
#include "hostside/HostError.h"

namespace app {

std::string DefaultPluginPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // Without the link the program's folder is unknown, so the bare file name is all that is
        // left.
        return "libRailsnoop.so";
    }
    return (self.parent_path() / "libRailsnoop.so").string();
}

PluginHost::PluginHost(const PluginChoice& choice) {
    const std::string path = choice.path.empty() ? DefaultPluginPath() : choice.path;
    try {
        library = std::make_unique<hostside::PluginLibrary>(path);
        // The session is built on the loaded library, so the library has to come first.
        session = std::make_unique<hostside::AnalyzerSession>(*library);
    } catch (const hostside::HostError& error) {
        // The library's message already says how to build or name the plug-in.
        throw UserError(error.what());
    }
}

void PluginHost::Configure(const SettingsChoice& choice) {
    // A settings text wins outright: strict and channelIndex are then ignored.
    if (choice.settingsText) {
        session->LoadSettings(*choice.settingsText);
        return;
    }
    const auto controls = session->Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Controls are found by kind, not by label, so a choice goes to every control of its kind;
        // an unset choice leaves them as they are.
        if (controls[i].kind == SettingInterfaceKind::ChannelChooser && choice.channelIndex) {
            session->SetChannelControl(i, Channel(0, *choice.channelIndex, DigitalChannel));
        } else if (controls[i].kind == SettingInterfaceKind::CheckBox && choice.strict) {
            session->SetBoolControl(i, *choice.strict);
        }
    }
    session->ApplySettings();
}

}  // namespace app
