#include "settings/RailsnoopSettings.h"

#include "analyzer/SimpleArchive.h"

namespace {
// Until the user picks one, the channel is "none": every bit of device and
// index set, a digital channel.
Channel UnsetChannel() {
    return Channel(~U64{0}, ~U32{0}, DigitalChannel);
}

constexpr const char* ChannelLabel = "DCC";
}  // namespace

RailsnoopSettings::RailsnoopSettings() : dataChannel(UnsetChannel()), strictTiming(false) {
    // The controls live on the analyzer library's heap (their class-level
    // operator new) and go back through their virtual destructor.
    dataChannelControl.reset(new AnalyzerSettingInterfaceChannel());
    dataChannelControl->SetTitleAndTooltip("DCC", "DCC data line");
    dataChannelControl->SetChannel(dataChannel);

    strictTimingControl.reset(new AnalyzerSettingInterfaceBool());
    strictTimingControl->SetTitleAndTooltip(
        "", "Enable to verify Command Station transmission conformance");
    strictTimingControl->SetCheckBoxText("Display strict timing errors");
    strictTimingControl->SetValue(strictTiming);

    AddInterface(dataChannelControl.get());
    AddInterface(strictTimingControl.get());

    AddExportOption(0, "Export as text/csv file");
    AddExportExtension(0, "text", "txt");
    AddExportExtension(0, "csv", "csv");

    // No channel chosen yet: registered, but not in use.
    RegisterDataChannel(false);
}

RailsnoopSettings::~RailsnoopSettings() {
    strictTimingControl.reset();
    dataChannelControl.reset();
}

bool RailsnoopSettings::ApplyInterfaceValues() {
    dataChannel = dataChannelControl->GetChannel();
    strictTiming = strictTimingControl->GetValue();
    RegisterDataChannel(true);
    return true;
}

// Whatever the archive leaves in the members after a short or unreadable
// text is taken as it is and shown in the controls: the host checks nothing
// here, and neither do we.
void RailsnoopSettings::LoadFromText(const char* settings) {
    SimpleArchive archive;
    archive.SetString(settings);
    archive >> dataChannel;
    archive >> strictTiming;

    RegisterDataChannel(true);
    dataChannelControl->SetChannel(dataChannel);
    strictTimingControl->SetValue(strictTiming);
}

// The archive dies with this call; the base keeps the copy we return.
const char* RailsnoopSettings::SaveToText() {
    SimpleArchive archive;
    archive << dataChannel;
    archive << strictTiming;
    return SetReturnString(archive.GetString());
}

// Clearing first keeps exactly one channel registered whatever the sequence
// of calls.
void RailsnoopSettings::RegisterDataChannel(bool isUsed) {
    ClearChannels();
    AddChannel(dataChannel, ChannelLabel, isUsed);
}
