// A session's settings: the plug-in's controls, shown and set, and its settings text.
#include <string>

#include "SessionAccess.h"
#include "hostside/AnalyzerSession.h"

namespace hostside {

using namespace session;

namespace {

// The control at index, checked to be of the kind the caller expects.
template <typename Control>
Control& ControlAt(Analyzer& analyzer, std::size_t index, SettingInterfaceKind kind,
                   const char* kindName) {
    const auto& controls = SettingsAccess::Record(SettingsOf(analyzer)).controls;
    // With three controls, indices 0 to 2 pass and 3 throws; with none, every index throws.
    if (index >= controls.size()) {
        throw HostError("there is no settings control " + std::to_string(index) +
                        " (the analyzer has " + std::to_string(controls.size()) +
                        "): pick an index from Controls()");
    }
    // Must come before the cast below: static_cast checks nothing at run time, so a control of
    // another kind would be used as a type it is not.
    if (controls[index]->GetKind() != kind) {
        throw HostError("settings control " + std::to_string(index) + " is not a " + kindName +
                        ": pick an index of that kind from Controls()");
    }
    return static_cast<Control&>(*controls[index]);
}

// Title and tooltip are filled for every kind, the other fields only for channel choosers and
// check boxes. Any other kind leaves them as ControlInfo initialises them.
ControlInfo InfoOf(const AnalyzerSettingInterface& control) {
    ControlInfo info;
    info.kind = control.GetKind();
    info.title = control.GetTitle();
    info.tooltip = control.GetTooltip();
    if (info.kind == SettingInterfaceKind::ChannelChooser) {
        info.channel = static_cast<const AnalyzerSettingInterfaceChannel&>(control).GetChannel();
    } else if (info.kind == SettingInterfaceKind::CheckBox) {
        const auto& box = static_cast<const AnalyzerSettingInterfaceBool&>(control);
        info.checkBoxText = box.GetCheckBoxText();
        info.value = box.GetValue();
    }
    return info;
}

}  // namespace

// Keeps the order of the record's list, so a position in the returned vector is the index that
// SetChannelControl and SetBoolControl expect.
std::vector<ControlInfo> AnalyzerSession::Controls() const {
    std::vector<ControlInfo> infos;
    for (const AnalyzerSettingInterface* control :
         SettingsAccess::Record(SettingsOf(*analyzer)).controls) {
        infos.push_back(InfoOf(*control));
    }
    return infos;
}

// Changes the control only; the host calls ApplySettings separately once its controls are set.
void AnalyzerSession::SetChannelControl(std::size_t controlIndex, const Channel& channel) {
    ControlAt<AnalyzerSettingInterfaceChannel>(
        *analyzer, controlIndex, SettingInterfaceKind::ChannelChooser, "channel chooser")
        .SetChannel(channel);
}

void AnalyzerSession::SetBoolControl(std::size_t controlIndex, bool value) {
    ControlAt<AnalyzerSettingInterfaceBool>(*analyzer, controlIndex, SettingInterfaceKind::CheckBox,
                                            "check box")
        .SetValue(value);
}

// The plug-in's own verdict on the control values is handed back unchanged.
bool AnalyzerSession::ApplySettings() {
    return SettingsOf(*analyzer).ApplyInterfaceValues();
}

std::string AnalyzerSession::SaveSettings() {
    const char* text = SettingsOf(*analyzer).SaveToText();
    // A std::string cannot be built from a null pointer, so null becomes empty text. Otherwise the
    // text is copied, and the caller does not depend on the plug-in's buffer.
    return text == nullptr ? std::string() : std::string(text);
}

void AnalyzerSession::LoadSettings(const std::string& text) {
    // The pointer is valid only as long as the caller's string, and a reader of it sees the text
    // end at the first null character.
    SettingsOf(*analyzer).LoadFromText(text.c_str());
}

// Returned by value: changing the list does not touch the plug-in's record.
std::vector<ExportOption> AnalyzerSession::ExportOptions() const {
    return SettingsAccess::Record(SettingsOf(*analyzer)).exportOptions;
}

std::vector<RegisteredChannel> AnalyzerSession::Channels() const {
    return SettingsAccess::Record(SettingsOf(*analyzer)).channels;
}

}  // namespace hostside
