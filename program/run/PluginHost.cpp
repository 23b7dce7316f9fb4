#include "run/PluginHost.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "commands/UserError.h"
#include "capture/QuotedText.h"
#include "hostside/HostError.h"

namespace app {

std::string DefaultPluginPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "libRailsnoop.so";
    }
    // In the build folder the plug-in sits next to the program; installed,
    // in lib/railsnoop/ beside bin/.
    const std::filesystem::path beside = self.parent_path() / "libRailsnoop.so";
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "lib" / "railsnoop" / "libRailsnoop.so";
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
        return installed.string();
    }
    return beside.string();
}

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The plug-in takes settings text it cannot read without a word, keeping
// what it had: text it took whole comes back the same when saved again, so
// the first word that does not is where its reading failed.
void CheckSettingsTaken(const std::string& given, const std::string& saved) {
    const std::vector<std::string> asGiven = Words(given);
    const std::vector<std::string> asSaved = Words(saved);
    if (asGiven == asSaved) {
        return;
    }
    std::size_t at = 0;
    while (at < asGiven.size() && at < asSaved.size() && asGiven[at] == asSaved[at]) ++at;
    const std::string reason =
        at < asGiven.size()
            ? "its word " + std::to_string(at + 1) + ", " + capture::QuotedText(asGiven[at]) +
                  ", is not what the plug-in reads there" +
                  (at < asSaved.size() ? " (" + capture::QuotedText(asSaved[at]) + ")" : "")
            : "it ends after " + std::to_string(at) + (at == 1 ? " word" : " words") +
                  ", before the plug-in's " + capture::QuotedText(asSaved[at]);
    throw UserError("--settings " + capture::QuotedText(given) +
                    ": the plug-in cannot load this text: " + reason +
                    "; give the text 'railsnoop info' prints, changed only in its values");
}

}  // namespace

PluginHost::PluginHost(const PluginChoice& choice) {
    const std::string path = choice.path.empty() ? DefaultPluginPath() : choice.path;
    try {
        library = std::make_unique<hostside::PluginLibrary>(path);
        session = std::make_unique<hostside::AnalyzerSession>(*library);
    } catch (const hostside::HostError& error) {
        // The library's message already says how to build or name the plug-in.
        throw UserError(error.what());
    }
}

void PluginHost::Configure(const SettingsChoice& choice) {
    if (choice.settingsText) {
        session->LoadSettings(*choice.settingsText);
        CheckSettingsTaken(*choice.settingsText, session->SaveSettings());
        return;
    }
    const auto controls = session->Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == SettingInterfaceKind::ChannelChooser && choice.channelIndex) {
            session->SetChannelControl(i, Channel(0, *choice.channelIndex, DigitalChannel));
        } else if (controls[i].kind == SettingInterfaceKind::CheckBox && choice.strict) {
            session->SetBoolControl(i, *choice.strict);
        }
    }
    session->ApplySettings();
}

}  // namespace app
