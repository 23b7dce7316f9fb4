/*
 * Collects what a plug-in declares about its settings, namely controls, export options and
 * channels, in one SettingsRecord that the session reads. Entries stay in the order they were
 * added, and a control's place in that order is its index for the host.
 */
#include "analyzer/AnalyzerSettings.h"

#include <algorithm>

#include "SettingsRecord.h"

namespace {

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

AnalyzerSettings::AnalyzerSettings() : record(std::make_unique<SettingsRecord>()) {}

AnalyzerSettings::~AnalyzerSettings() = default;

void AnalyzerSettings::AddInterface(AnalyzerSettingInterface* control) {
    std::vector<AnalyzerSettingInterface*>& controls = record->controls;
    // A control shown twice would be one control edited from two places.
    if (control == nullptr ||
        std::find(controls.begin(), controls.end(), control) != controls.end())
        return;
    // Stores the pointer, not a copy, so the control must stay alive while the host can list it.
    controls.push_back(control);
}

void AnalyzerSettings::AddExportOption(U32 userId, const char* menuText) {
    for (hostside::ExportOption& option : record->exportOptions) {
        if (option.userId == userId) {
            // Repeating a userId replaces the menu text and keeps the extensions. This also
            // completes an option that AddExportExtension had to create first.
            option.menuText = TextOf(menuText);
            return;
        }
    }
    record->exportOptions.push_back(hostside::ExportOption{userId, TextOf(menuText), {}});
}

void AnalyzerSettings::AddExportExtension(U32 userId, const char* description,
                                          const char* extension) {
    hostside::ExportExtension entry{TextOf(description), TextOf(extension)};
    for (hostside::ExportOption& option : record->exportOptions) {
        if (option.userId == userId) {
            option.extensions.push_back(std::move(entry));
            return;
        }
    }
    // An extension declared before its option: the option appears without menu text.
    record->exportOptions.push_back(hostside::ExportOption{userId, {}, {std::move(entry)}});
}

void AnalyzerSettings::ClearChannels() {
    record->channels.clear();
}

void AnalyzerSettings::AddChannel(Channel& channel, const char* label, bool isUsed) {
    // Appends without looking for an earlier entry, so registering channels anew needs
    // ClearChannels first.
    record->channels.push_back(hostside::RegisteredChannel{channel, TextOf(label), isUsed});
}

const char* AnalyzerSettings::SetReturnString(const char* text) {
    record->returnString = TextOf(text);
    // The pointer holds until the next call replaces the string or the settings are destroyed.
    return record->returnString.c_str();
}
