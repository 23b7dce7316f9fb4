// Settings controls a plug-in shows the user: a channel chooser and a check
// box. Controls are allocated through the class-level operator new below, so
// that the analyzer library's own heap holds them whichever module creates
// them, and released through the virtual destructor.
#pragma once

#include <cstddef>
#include <string>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/Channel.h"

enum class SettingInterfaceKind : U32 { ChannelChooser = 0, CheckBox = 1 };

class ANALYZER_API AnalyzerSettingInterface {
public:
    AnalyzerSettingInterface();
    AnalyzerSettingInterface(const AnalyzerSettingInterface&) = delete;
    AnalyzerSettingInterface& operator=(const AnalyzerSettingInterface&) = delete;
    virtual ~AnalyzerSettingInterface();

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    virtual SettingInterfaceKind GetKind() const = 0;

    void SetTitleAndTooltip(const char* title, const char* tooltip);
    const char* GetTitle() const;
    const char* GetTooltip() const;

private:
    std::string title;
    std::string tooltip;
};

class ANALYZER_API AnalyzerSettingInterfaceChannel : public AnalyzerSettingInterface {
public:
    AnalyzerSettingInterfaceChannel();
    ~AnalyzerSettingInterfaceChannel() override;

    SettingInterfaceKind GetKind() const override;

    void SetChannel(const Channel& channel);
    Channel GetChannel() const;

private:
    Channel channel;
};

class ANALYZER_API AnalyzerSettingInterfaceBool : public AnalyzerSettingInterface {
public:
    AnalyzerSettingInterfaceBool();
    ~AnalyzerSettingInterfaceBool() override;

    SettingInterfaceKind GetKind() const override;

    void SetValue(bool value);
    bool GetValue() const;
    void SetCheckBoxText(const char* text);
    const char* GetCheckBoxText() const;

private:
    bool value;
    std::string checkBoxText;
};
