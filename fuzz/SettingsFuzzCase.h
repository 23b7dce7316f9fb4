// One settings-text fuzz case: arbitrary text loaded with LoadFromText, saved
// with SaveToText, and that text loaded into a second analyzer, which must
// then hold the same values and save the same text.
// Header-only so that the fuzz target and the regression test share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "hostside/AnalyzerSession.h"

namespace fuzzcase {

// The values a settings object shows the host: its controls and its channels.
inline std::string SettingsValues(const hostside::AnalyzerSession& session) {
    std::ostringstream text;
    for (const hostside::ControlInfo& control : session.Controls()) {
        text << "control " << static_cast<U32>(control.kind) << " channel ("
             << control.channel.deviceId << "," << control.channel.channelIndex << ","
             << control.channel.dataType << ") value " << control.value << "\n";
    }
    for (const hostside::RegisteredChannel& channel : session.Channels()) {
        text << "registered (" << channel.channel.deviceId << "," << channel.channel.channelIndex
             << "," << channel.channel.dataType << ") '" << channel.label << "' used "
             << channel.isUsed << "\n";
    }
    return text.str();
}

inline std::string LoadSaveReload(const hostside::PluginLibrary& library, const std::uint8_t* data,
                                  std::size_t size) {
    // The host hands LoadFromText a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string loaded = text.substr(0, text.find('\0'));

    hostside::AnalyzerSession first(library);
    first.LoadSettings(loaded);
    const std::vector<hostside::RegisteredChannel> registered = first.Channels();
    if (registered.size() != 1 || registered[0].label != "DCC" || !registered[0].isUsed) {
        return "after loading, not exactly one used channel labelled DCC:\n" +
               SettingsValues(first);
    }
    const std::string saved = first.SaveSettings();
    const std::string values = SettingsValues(first);

    hostside::AnalyzerSession second(library);
    second.LoadSettings(saved);
    if (SettingsValues(second) != values) {
        return "reloading the saved text '" + saved + "' gave other values:\n" + values + "then\n" +
               SettingsValues(second);
    }
    const std::string savedAgain = second.SaveSettings();
    if (savedAgain != saved) {
        return "saving the reloaded settings gave '" + savedAgain + "', not '" + saved + "'";
    }
    return {};
}

}  // namespace fuzzcase
