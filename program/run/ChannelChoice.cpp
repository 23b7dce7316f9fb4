/*
 * Turns a text the user gave, or the signals themselves, into the index of one capture channel.
 * ChooseChannel resolves a text against the channel names; FindDccChannel probes a second reader
 * of the same input and takes the first channel judged to carry DCC. Where no channel can be
 * settled on, a UserError goes out with a list built by the helpers, so the user sees what could
 * be given instead. The source passed in is asked only for its names here; the edges are read from
 * what reopen returns.
 */
#include "run/ChannelChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>

#include "capture/QuotedText.h"
#include "capture/ReadStop.h"
#include "capture/SampleRateText.h"
#include "commands/UserError.h"
#include "run/ChannelProbe.h"
#include "run/RateFit.h"

namespace app {

namespace {

std::string Named(unsigned index, const std::string& name) {
    return std::to_string(index) + " " + capture::QuotedText(name);
}

// "one channel, 0 'data'" or "3 channels: 0 'a', 1 'b', 2 'c'".
std::string ListOf(const std::vector<std::string>& names) {
    // Two names a and b give "2 channels: 0 'a', 1 'b'". An empty list never gets here, since
    // ChooseChannel throws for it first.
    std::string list =
        names.size() == 1 ? "one channel, " : std::to_string(names.size()) + " channels: ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i ? ", " : "") + Named(static_cast<unsigned>(i), names[i]);
    }
    return list;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal takes its length from a alone and would run
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Seconds(U64 samples, U32 rate) {
    char text[32];
    // Three significant digits: 120000 samples at 1000000 Hz give "0.12 s". The cast makes the
    // division a floating-point one; as integers it would give 0.
    std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(samples) / rate);
    return text;
}

// The first few channels with their edges, and how many more there are: a
// file of a thousand channels gets a message, not a page.
std::string EdgeList(const std::vector<ChannelActivity>& channels, U32 rate) {
    constexpr std::size_t Listed = 8;
    std::string list;
    for (std::size_t i = 0; i < channels.size() && i < Listed; ++i) {
        const ChannelActivity& channel = channels[i];
        list += (list.empty() ? "" : ", ") + Named(channel.index, channel.name) + " " +
                std::to_string(channel.edges) + (channel.edges == 1 ? " edge" : " edges") + " in " +
                Seconds(channel.samplesRead, rate);
    }
    // With 10 channels the loop lists 0 to 7 and this adds " and 2 more".
    if (channels.size() > Listed) {
        list += " and " + std::to_string(channels.size() - Listed) + " more";
    }
    return list;
}

// The busiest channel's widths may be DCC at another rate: "; at 2 MHz ...".
std::string RateHint(const std::vector<ChannelActivity>& channels, U32 rateHz,
                     const std::function<std::unique_ptr<capture::CaptureReader>()>& reopen) {
    // The list must not be empty, or busiest would be the end iterator; FindDccChannel calls this
    // only with two channels or more. Among equals the first one wins.
    const auto busiest = std::max_element(
        channels.begin(), channels.end(),
        [](const ChannelActivity& a, const ChannelActivity& b) { return a.edges < b.edges; });
    // Zero means that no other rate fits, and the message then goes without a hint.
    const U32 fitting = RateTheWidthsFit(reopen, busiest->index, rateHz);
    if (fitting == 0) return "";
    std::string option = capture::SigrokRateText(fitting);
    // Without the space the rate stays one word on a command line: "2 MHz" is offered as 2MHz.
    std::erase(option, ' ');
    return "; the edges of " + Named(busiest->index, busiest->name) + " fit DCC half-bits at " +
           capture::SigrokRateText(fitting) + ": give --samplerate " + option;
}

// Needs at least one entry. The entries keep the order of the channels, so the first is the one
// FindDccChannel returns.
void SayChosen(const std::vector<ChannelActivity>& dcc) {
    std::cerr << "railsnoop: channel " << capture::EscapedMessage(Named(dcc[0].index, dcc[0].name))
              << " chosen: ";
    if (dcc.size() == 1) {
        std::cerr << "the only one with a DCC signal\n";
        return;
    }
    std::cerr << "the first of " << dcc.size() << " with a DCC signal (";
    for (std::size_t i = 0; i < dcc.size(); ++i) {
        std::cerr << (i ? ", " : "") << capture::EscapedMessage(Named(dcc[i].index, dcc[i].name));
    }
    std::cerr << "); give --channel for another\n";
}

}  // namespace

// Tries the text as an exact name, then as a name in any case, then as an index, and the first
// match wins. A channel named '2' is therefore found by its name before 2 is taken as an index.
unsigned ChooseChannel(const std::vector<std::string>& names, const std::string& wanted,
                       const std::string& sourceName, const std::string& option) {
    if (names.empty()) {
        throw UserError(sourceName + ": the capture has no channels");
    }
    if (wanted.empty()) {
        return 0;
    }
    // The exact name first: a file may hold both 'data' and 'Data'.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            return static_cast<unsigned>(i);
        }
    }
    // Of several names that differ only in case, the one with the lowest index is taken.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameIgnoringCase(names[i], wanted)) {
            return static_cast<unsigned>(i);
        }
    }
    unsigned index = 0;
    const char* end = wanted.data() + wanted.size();
    auto [stop, error] = std::from_chars(wanted.data(), end, index);
    // The whole text must be a number within the range of the channels: "1x" leaves stop short of
    // end, a number too large for unsigned sets error, and 3 is refused when there are 3 channels,
    // as the last index is 2.
    if (error == std::errc() && stop == end && index < names.size()) {
        return index;
    }
    throw UserError(sourceName + ": no channel " + capture::QuotedText(wanted) + "; it has " +
                    ListOf(names) + " (give " + option + " NAME or INDEX)");
}

unsigned FindDccChannel(const capture::CaptureReader& source, U32 sampleRateHz,
                        const std::function<std::unique_ptr<capture::CaptureReader>()>& reopen,
                        const std::string& doubt, capture::ChannelWatcher* beside) {
    const std::vector<std::string> names = source.ChannelNames();
    if (names.size() <= 1) {
        // With no text, ChooseChannel throws for a capture without channels and returns 0 for a
        // single one, so neither case costs a pass over the file.
        return ChooseChannel(names, "", source.Name());
    }
    if (!reopen) {
        std::cerr << "railsnoop: channel " << capture::EscapedMessage(Named(0, names[0]))
                  << " used: " << source.Name()
                  << " is read once, so its channels are not searched for the DCC signal; give "
                     "--channel to choose another\n";
        return 0;
    }
    // The temporary reader lives until the end of this statement, which is enough because the
    // result holds its own copies of the names.
    const ProbeResult probe = ProbeChannels(*reopen(), sampleRateHz, beside);
    // Checked before anything else in the result: an interrupted look has judged the channels on
    // whatever part it happened to read.
    if (probe.interrupted) throw capture::ReadStopped(source.Name());
    const std::vector<ChannelActivity>& channels = probe.channels;
    std::vector<ChannelActivity> dcc;
    std::copy_if(channels.begin(), channels.end(), std::back_inserter(dcc),
                 [](const ChannelActivity& channel) { return channel.dcc; });
    const bool anyEdges = std::any_of(channels.begin(), channels.end(),
                                      [](const ChannelActivity& channel) { return channel.edges; });
    // Silence up to the time limit is told apart from silence to the end of the capture, which the
    // next test accepts.
    if (!anyEdges && probe.stoppedAtLimit) {
        // The signal may start later: decoding channel 0 would show nothing
        // and say nothing.
        throw UserError(source.Name() + ": no channel changes level in the first " +
                        std::to_string(ProbeSeconds) +
                        " s, the part searched for the DCC signal; its channels: " +
                        EdgeList(channels, sampleRateHz) +
                        "; give --channel NAME or INDEX to decode one from its start");
    }
    if (!anyEdges) {
        return 0;  // a capture with no signal at all decodes to nothing, whichever channel
    }
    // Some channel has edges here, but none has widths that pass for DCC. The message is put
    // together in the order of facts, the caller's doubt, another rate, and the way out.
    if (dcc.empty()) {
        throw UserError(source.Name() +
                        ": no channel carries a DCC signal (half-bits of 46-70 us and "
                        "80-15000 us, as the plug-in reads them); its channels: " +
                        EdgeList(channels, sampleRateHz) + doubt +
                        RateHint(channels, sampleRateHz, reopen) +
                        "; give --channel NAME or INDEX to decode one anyway");
    }
    SayChosen(dcc);
    return dcc[0].index;
}

}  // namespace app
