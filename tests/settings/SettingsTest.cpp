// The two settings as the host shows, applies, saves and restores them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PluginHarness.h"

namespace {

using hostside::ControlInfo;
using hostside::RegisteredChannel;

// "No channel chosen yet".
const Channel UnsetChannel(~U64{0}, ~U32{0}, DigitalChannel);

const ControlInfo& ControlOfKind(const std::vector<ControlInfo>& controls,
                                 SettingInterfaceKind kind) {
    for (const ControlInfo& control : controls) {
        if (control.kind == kind) return control;
    }
    ADD_FAILURE() << "no control of kind " << static_cast<U32>(kind);
    static const ControlInfo none{};
    return none;
}

// The controls must show exactly what the members hold, and the one
// registered channel must be the chosen one.
void ExpectControlsAndRegistration(hostside::AnalyzerSession& session, const Channel& channel,
                                   bool strict, bool isUsed) {
    const std::vector<ControlInfo> controls = session.Controls();
    EXPECT_EQ(ControlOfKind(controls, SettingInterfaceKind::ChannelChooser).channel, channel);
    EXPECT_EQ(ControlOfKind(controls, SettingInterfaceKind::CheckBox).value, strict);
    const std::vector<RegisteredChannel> channels = session.Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].channel, channel);
    EXPECT_EQ(channels[0].label, "DCC");
    EXPECT_EQ(channels[0].isUsed, isUsed);
}

TEST(Settings, NewObjectShowsItsControlsExportAndChannel) {
    auto session = NewSession();
    const std::vector<ControlInfo> controls = session->Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].kind, SettingInterfaceKind::ChannelChooser);
    EXPECT_EQ(controls[0].title, "DCC");
    EXPECT_EQ(controls[0].tooltip, "DCC data line");
    EXPECT_EQ(controls[0].channel, UnsetChannel);
    EXPECT_EQ(controls[1].kind, SettingInterfaceKind::CheckBox);
    EXPECT_EQ(controls[1].title, "");
    EXPECT_EQ(controls[1].tooltip, "Enable to verify Command Station transmission conformance");
    EXPECT_EQ(controls[1].checkBoxText, "Display strict timing errors");
    EXPECT_FALSE(controls[1].value);

    ExpectControlsAndRegistration(*session, UnsetChannel, false, false);

    const std::vector<hostside::ExportOption> options = session->ExportOptions();
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].userId, 0u);
    EXPECT_EQ(options[0].menuText, "Export as text/csv file");
    ASSERT_EQ(options[0].extensions.size(), 2u);
    EXPECT_EQ(options[0].extensions[0].description, "text");
    EXPECT_EQ(options[0].extensions[0].extension, "txt");
    EXPECT_EQ(options[0].extensions[1].description, "csv");
    EXPECT_EQ(options[0].extensions[1].extension, "csv");
}

TEST(Settings, ApplyTakesWhatTheControlsHold) {
    auto session = NewSession();
    EXPECT_TRUE(session->ApplySettings());  // the unset channel is accepted as it is
    ExpectControlsAndRegistration(*session, UnsetChannel, false, true);

    const Channel chosen(3, 5, DigitalChannel);
    session->SetChannelControl(0, chosen);
    session->SetBoolControl(1, true);
    EXPECT_TRUE(session->ApplySettings());
    ExpectControlsAndRegistration(*session, chosen, true, true);
}

// Saved by one analyzer, loaded by another: both values and both controls
// follow, and the second saves the same text again.
TEST(Settings, TextRoundTripBetweenTwoObjects) {
    struct Case {
        Channel channel;
        bool strict;
    };
    const Case cases[] = {
        {Channel(0, 0, DigitalChannel), true},
        {Channel(0x1122334455667788ULL, 15, DigitalChannel), false},
        {Channel(~U64{0}, ~U32{0}, AnalogChannel), true},
        {UnsetChannel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel.deviceId << "/"
                                        << c.channel.channelIndex << " strict " << c.strict);
        auto source = NewSession();
        source->SetChannelControl(0, c.channel);
        source->SetBoolControl(1, c.strict);
        source->ApplySettings();
        const std::string text = source->SaveSettings();
        EXPECT_FALSE(text.empty());

        auto target = NewSession();
        target->SetBoolControl(1, !c.strict);  // shown but not applied: loading must overwrite
        target->LoadSettings(text);
        ExpectControlsAndRegistration(*target, c.channel, c.strict, true);
        EXPECT_EQ(target->SaveSettings(), text);
    }
}

// Unreadable text is not an error: whatever the members then hold is
// registered as in use and shown in both controls, and nothing crashes.
TEST(Settings, EmptyTruncatedOrGarbageTextIsTakenSilently) {
    auto reference = NewSession();
    reference->SetChannelControl(0, Channel(9, 2, DigitalChannel));
    reference->SetBoolControl(1, true);
    reference->ApplySettings();
    const std::string saved = reference->SaveSettings();

    const std::string texts[] = {"", saved.substr(0, saved.size() / 2), "garbage \x01\x7f text",
                                 std::string(10'000, '9')};
    for (const std::string& text : texts) {
        SCOPED_TRACE("text \"" + text.substr(0, 40) + "\"");
        auto session = NewSession();
        session->LoadSettings(text);
        const std::vector<ControlInfo> controls = session->Controls();
        const Channel shown = ControlOfKind(controls, SettingInterfaceKind::ChannelChooser).channel;
        const bool strict = ControlOfKind(controls, SettingInterfaceKind::CheckBox).value;
        ExpectControlsAndRegistration(*session, shown, strict, true);
        // What is shown is what is kept: saving and loading it elsewhere agrees.
        auto copy = NewSession();
        copy->LoadSettings(session->SaveSettings());
        ExpectControlsAndRegistration(*copy, shown, strict, true);
    }
}

TEST(Settings, AlwaysExactlyOneChannelRegistered) {
    auto session = NewSession();
    const std::string savedA = [] {
        auto other = NewSession();
        other->SetChannelControl(0, Channel(1, 1, DigitalChannel));
        other->ApplySettings();
        return other->SaveSettings();
    }();
    for (int round = 0; round < 3; ++round) {
        session->ApplySettings();
        ASSERT_EQ(session->Channels().size(), 1u);
        session->LoadSettings(savedA);
        ASSERT_EQ(session->Channels().size(), 1u);
        session->LoadSettings("");
        ASSERT_EQ(session->Channels().size(), 1u);
        session->SetChannelControl(0, Channel(2, static_cast<U32>(round), DigitalChannel));
        session->ApplySettings();
        ASSERT_EQ(session->Channels().size(), 1u);
    }
    EXPECT_EQ(session->Channels()[0].channel, Channel(2, 2, DigitalChannel));
}

// The text handed back must be the base's own copy, not the buffer of the
// archive that built it and is gone when the call returns: read after the
// call (the host face copies it then), a dangling text shows up as a wrong
// round trip, and at once under the address sanitizer.
TEST(Settings, SavedTextOutlivesTheCall) {
    auto session = NewSession();
    session->SetChannelControl(0, Channel(4, 4, DigitalChannel));
    session->SetBoolControl(1, true);
    session->ApplySettings();
    const std::string first = session->SaveSettings();
    const std::string second = session->SaveSettings();
    EXPECT_EQ(first, second);
    auto copy = NewSession();
    copy->LoadSettings(first);
    ExpectControlsAndRegistration(*copy, Channel(4, 4, DigitalChannel), true, true);
}

}  // namespace
