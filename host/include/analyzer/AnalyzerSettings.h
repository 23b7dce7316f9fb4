// Base of a plug-in's settings: its controls, export options and registered
// channels, as records the host reads, and the text it hands back from
// SaveToText.
#pragma once

#include <memory>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerSettingInterface.h"
#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"

class SettingsRecord;

class ANALYZER_API AnalyzerSettings {
public:
    AnalyzerSettings();
    AnalyzerSettings(const AnalyzerSettings&) = delete;
    AnalyzerSettings& operator=(const AnalyzerSettings&) = delete;
    virtual ~AnalyzerSettings();

    // Take over the values of the controls; true accepts them.
    virtual bool ApplyInterfaceValues() = 0;
    // Restore the settings from text made by SaveToText.
    virtual void LoadFromText(const char* settings) = 0;
    // The settings as text; the pointer stays valid until the next call.
    virtual const char* SaveToText() = 0;

protected:
    // The host reads the control; the settings object keeps owning it.
    void AddInterface(AnalyzerSettingInterface* control);
    void AddExportOption(U32 userId, const char* menuText);
    void AddExportExtension(U32 userId, const char* description, const char* extension);
    void ClearChannels();
    void AddChannel(Channel& channel, const char* label, bool isUsed);
    // Keeps a copy of the text and returns the copy.
    const char* SetReturnString(const char* text);

private:
    friend class SettingsAccess;
    std::unique_ptr<SettingsRecord> record;
};
