/*
 * Prints one plain-text report from the session the host holds, without reading a capture. RunInfo
 * writes the heading lines, hands the same session and stream to three helpers in turn, and ends
 * with the saved settings. Control values and registered channels go through one channel
 * formatter, so a channel reads alike in both sections. The status is always 0; a failure can
 * leave only as an exception.
 */
#include "commands/InfoCommand.h"

#include <string>

#include "capture/QuotedText.h"

namespace app {

namespace {

std::string DescribeChannel(const Channel& channel) {
    // Unset needs both ids at all ones. Zero is an ordinary id, so a digital channel with two
    // zeros reads "device 0, channel 0 (digital)".
    const bool unset = channel.deviceId == ~U64{0} && channel.channelIndex == ~U32{0};
    std::string text = unset ? std::string("none chosen")
                             : "device " + std::to_string(channel.deviceId) + ", channel " +
                                   std::to_string(channel.channelIndex);
    // Added for an unset channel too, which then reads "none chosen (digital)"; a type other than
    // DigitalChannel prints as analog.
    text += channel.dataType == DigitalChannel ? " (digital)" : " (analog)";
    return text;
}

void PrintControls(hostside::AnalyzerSession& session, std::ostream& out) {
    out << "Settings controls:\n";
    for (const hostside::ControlInfo& control : session.Controls()) {
        // Picks the fields below as well as the heading: a channel chooser gets no text line, and
        // any other kind prints as a check box.
        const bool isChannel = control.kind == SettingInterfaceKind::ChannelChooser;
        out << "  " << (isChannel ? "channel chooser" : "check box") << "\n";
        out << "    title:    \"" << control.title << "\"\n";
        out << "    tooltip:  \"" << control.tooltip << "\"\n";
        if (isChannel) {
            out << "    value:    " << DescribeChannel(control.channel) << "\n";
        } else {
            out << "    text:     \"" << control.checkBoxText << "\"\n";
            out << "    value:    " << (control.value ? "checked" : "unchecked") << "\n";
        }
    }
}

void PrintExports(hostside::AnalyzerSession& session, std::ostream& out) {
    out << "Export options:\n";
    for (const hostside::ExportOption& option : session.ExportOptions()) {
        out << "  " << option.userId << ": \"" << option.menuText << "\"\n";
        for (const hostside::ExportExtension& extension : option.extensions) {
            out << "    ." << extension.extension << "  (" << extension.description << ")\n";
        }
    }
}

void PrintChannels(hostside::AnalyzerSession& session, std::ostream& out) {
    out << "Registered channels:\n";
    for (const hostside::RegisteredChannel& channel : session.Channels()) {
        out << "  \"" << channel.label << "\": " << DescribeChannel(channel.channel)
            << (channel.isUsed ? ", in use" : ", not yet chosen") << "\n";
    }
}

}  // namespace

int RunInfo(PluginHost& host, std::ostream& out) {
    hostside::AnalyzerSession& session = host.Session();
    out << "Plug-in:              " << capture::EscapedMessage(host.Library().Path()) << "\n";
    out << "Analyzer:             " << session.Name() << "\n";
    out << "Minimum sample rate:  " << session.MinimumSampleRateHz() << " Hz\n";
    PrintControls(session, out);
    PrintExports(session, out);
    PrintChannels(session, out);
    out << "Settings text:        \"" << session.SaveSettings() << "\"\n";
    return 0;
}

}  // namespace app
