// What one run reads and how, decided once from the options and the source,
// before anything is read: the source and its format, the sample rate (the
// one place it is decided), the capture's channels by the role each plays,
// and which reader reads the track signal. Everything after the plan (the
// pass, the outputs) takes it from here and asks the options nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "commands/Options.h"
#include "hostside/AnalyzerSession.h"
#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"
#include "timing/DecoderWindows.h"

namespace app {

// Which reader makes packets of the track signal: the plug-in from its
// minimum rate up, the coarse reader below it (down to
// coarse::MinimumRateHz); below that the run is refused.
enum class TrackReader { Plugin, Coarse };

// The capture's channels by what they carry. One role today, the DCC track
// signal that the track reader reads; a role a capture may lack (the two
// rails, a RailCom detector, an ACK sense line) is an optional index beside
// it.
struct ChannelRoles {
    unsigned dcc = 0;
    // The two rails against the booster's ground (dcc is then rail P).
    std::optional<unsigned> railP, railN;
    std::optional<unsigned> railcom;  // a RailCom detector's output
    std::optional<unsigned> ack;      // the programming track's current sense

    bool Answers() const { return railN || railcom || ack; }
};

struct RunPlan {
    std::unique_ptr<capture::CaptureReader> source;
    std::string format;     // "sr", "vcd", "csv", "raw", "device"; empty for the simulated signal
    std::string inputName;  // "the simulated signal", "standard input", "device 'demo'" or the path
    // Read as it comes (a pipe, a FIFO, a device): its pauses are told.
    bool followed = false;
    U32 rateHz = 0;         // every time and width is read at this rate
    U32 pluginMinimumHz = 0;
    TrackReader reader = TrackReader::Plugin;
    // Coarse reader: "50 kHz is below the plug-in's 1 MHz: ..." (see CoarseNotice).
    std::string coarseNotice;
    // Options only the plug-in takes, given to a coarse run: left out, with a warning.
    std::vector<std::string> pluginOnlyOptions;
    ChannelRoles channels;  // chosen by PlanChannels

    // --ignore-pulses, in samples at this rate, as this reader counts them.
    std::optional<std::uint64_t> maxPulseSamples;
    // The plug-in's settings: its check box, or a settings text in their place.
    bool strict = false;
    std::optional<std::string> settingsText;
    // The bit windows the plug-in judges by, which the faults' measurements
    // follow; none under a settings text, whose windows the program does not know.
    std::optional<timing::ProfileUs> faultProfile;

    DisplayBase base = Hexadecimal;
    packets::ReaderChoices reading;
    packets::PacketFilter filter;
    bool progress = true;
    // Opens the input afresh from its start; empty for one read once (also
    // what reads the channels beside the track).
    std::function<std::unique_ptr<capture::CaptureReader>()> reopen;

    bool Coarse() const { return reader == TrackReader::Coarse; }
};

// Opens the source and decides everything but the channels. Warns when
// --samplerate contradicts the rate the file states; throws UserError when
// there is no rate, or one too low for either reader.
RunPlan PlanRun(const DecodeOptions& options, hostside::AnalyzerSession& session);

// Chooses the channels (by --channel, or by looking for the one that carries
// DCC), saying on standard error which and why when it looked.
void PlanChannels(RunPlan& plan, const DecodeOptions& options);

// "50 kHz is below the plug-in's 1 MHz: packets read by the coarse reader
// (resolution 20 µs); bit timing not judged"
std::string CoarseNotice(U32 rateHz, U32 pluginMinimumHz);

}  // namespace app
