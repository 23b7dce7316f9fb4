/*
 * Implements the controls a plug-in offers for its settings: a base with title and tooltip, a
 * channel chooser and a check box. Each keeps its own copy of its texts and value, and setting one
 * changes nothing else. The host tells them apart by GetKind and casts on its answer.
 */
#include "analyzer/AnalyzerSettingInterface.h"

#include <new>

namespace {

// Building a std::string from a null pointer is undefined, so null becomes empty text.
std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

AnalyzerSettingInterface::AnalyzerSettingInterface() = default;

AnalyzerSettingInterface::~AnalyzerSettingInterface() = default;

// Defined here, so every control lives on this library's heap whichever
// module creates or deletes it.
void* AnalyzerSettingInterface::operator new(std::size_t size) {
    // The leading :: matters: without it the name would find this member again and recurse without
    // end.
    return ::operator new(size);
}

void AnalyzerSettingInterface::operator delete(void* pointer) {
    ::operator delete(pointer);
}

void AnalyzerSettingInterface::SetTitleAndTooltip(const char* newTitle, const char* newTooltip) {
    title = TextOf(newTitle);
    tooltip = TextOf(newTooltip);
}

const char* AnalyzerSettingInterface::GetTitle() const {
    // Points into the stored string, so it is good until the title is next set or the control is
    // destroyed.
    return title.c_str();
}

const char* AnalyzerSettingInterface::GetTooltip() const {
    return tooltip.c_str();
}

AnalyzerSettingInterfaceChannel::AnalyzerSettingInterfaceChannel() = default;

AnalyzerSettingInterfaceChannel::~AnalyzerSettingInterfaceChannel() = default;

SettingInterfaceKind AnalyzerSettingInterfaceChannel::GetKind() const {
    // The host casts to the channel class on this value alone, so no other class may return it.
    return SettingInterfaceKind::ChannelChooser;
}

void AnalyzerSettingInterfaceChannel::SetChannel(const Channel& newChannel) {
    channel = newChannel;
}

Channel AnalyzerSettingInterfaceChannel::GetChannel() const {
    return channel;
}

AnalyzerSettingInterfaceBool::AnalyzerSettingInterfaceBool() : value(false) {}

AnalyzerSettingInterfaceBool::~AnalyzerSettingInterfaceBool() = default;

SettingInterfaceKind AnalyzerSettingInterfaceBool::GetKind() const {
    return SettingInterfaceKind::CheckBox;
}

void AnalyzerSettingInterfaceBool::SetValue(bool newValue) {
    value = newValue;
}

bool AnalyzerSettingInterfaceBool::GetValue() const {
    return value;
}

void AnalyzerSettingInterfaceBool::SetCheckBoxText(const char* text) {
    checkBoxText = TextOf(text);
}

const char* AnalyzerSettingInterfaceBool::GetCheckBoxText() const {
    return checkBoxText.c_str();
}
