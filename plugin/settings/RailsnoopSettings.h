// The analyzer's two user settings: which channel carries the DCC signal and
// whether strict command-station timing is checked; their controls, the
// export declaration, the channel registration and the settings text.
#pragma once

#include <memory>

#include "analyzer/AnalyzerSettingInterface.h"
#include "analyzer/AnalyzerSettings.h"

class RailsnoopSettings : public AnalyzerSettings {
public:
    RailsnoopSettings();
    ~RailsnoopSettings() override;

    bool ApplyInterfaceValues() override;
    void LoadFromText(const char* settings) override;
    const char* SaveToText() override;

    // Read directly by the analyzer, the decoder and the simulator.
    Channel dataChannel;
    bool strictTiming;

protected:
    std::unique_ptr<AnalyzerSettingInterfaceChannel> dataChannelControl;
    std::unique_ptr<AnalyzerSettingInterfaceBool> strictTimingControl;

private:
    void RegisterDataChannel(bool isUsed);
};
