/*
 * Turns the options and the opened source into a RunPlan, in two steps. PlanRun settles the rate,
 * then the reader, then the pulse limit, each resting on the one before. PlanChannels comes later
 * on the same plan, because searching the channels needs the rate and the means to reopen the
 * input. It shares one look at the channels between the search for the track signal and the choice
 * of the other roles.
 */
#include "run/RunPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "capture/SampleRateText.h"
#include "coarse/CoarseReader.h"
#include "commands/UserError.h"
#include "run/ChannelChoice.h"
#include "run/RoleChoice.h"
#include "run/RoleLooks.h"
#include "run/SourceFactory.h"

namespace app {

namespace {

// One sample period in microseconds, to three digits: 20, 33.3, 2.
std::string PeriodUs(U32 rateHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", 1e6 / rateHz);
    return text;
}

// --samplerate, else the rate the capture states.
U32 RateOf(const DecodeOptions& options, const capture::CaptureReader& source) {
    // A given rate wins over the stated one, and 0 from either is refused here, since later steps
    // divide by the rate.
    const U32 rate = options.sampleRateHz.value_or(source.SampleRate());
    if (rate == 0) {
        throw UserError(source.Name() +
                        ": the capture has no sample rate; give one with "
                        "--samplerate (e.g. --samplerate 1M)");
    }
    return rate;
}

// A --samplerate that contradicts the file's own rate is used, and said.
void WarnOfRateOverride(const DecodeOptions& options, const capture::CaptureReader& source) {
    const U32 stated = source.SampleRate();
    // Silent unless both rates exist and differ: with no stated rate, --samplerate contradicts
    // nothing.
    if (!options.sampleRateHz || stated == 0 || *options.sampleRateHz == stated) {
        return;
    }
    std::cerr << "railsnoop: warning: " << source.Name() << " states a sample rate of "
              << capture::SigrokRateText(stated) << ", but --samplerate "
              << capture::SigrokRateText(*options.sampleRateHz)
              << " is used: every time and width is read at that rate (leave out --samplerate "
                 "to use the file's)\n";
}

TrackReader ReaderFor(U32 rateHz, U32 pluginMinimumHz, const std::string& sourceName) {
    // A rate equal to a minimum is accepted by that reader. The plug-in's minimum is tested first,
    // so the coarse limit matters only to rates below it.
    if (rateHz >= pluginMinimumHz) return TrackReader::Plugin;
    if (rateHz < coarse::MinimumRateHz) {
        throw UserError(sourceName + ": a sample rate of " + capture::SigrokRateText(rateHz) +
                        " is too low to read DCC (a one half-bit of 58 µs needs two samples); "
                        "capture at " +
                        capture::SigrokRateText(coarse::MinimumRateHz) + " or more, or at " +
                        capture::SigrokRateText(pluginMinimumHz) +
                        " or more for the plug-in and its bit timing");
    }
    return TrackReader::Coarse;
}

// The plug-in drops pulses of up to the width rounded to the nearest sample
// (4us at 1 MHz is 4 samples, not 3.999). Below its rate a pulse shorter
// than a sample period shows as one sample, or not at all: the coarse reader
// drops pulses of as many samples as a pulse of the width can cover, at
// least one.
std::optional<std::uint64_t> MaxPulse(const DecodeOptions& options, U32 rateHz,
                                      TrackReader reader) {
    if (!options.ignorePulsesSeconds) return std::nullopt;
    const double seconds = *options.ignorePulsesSeconds;
    if (reader == TrackReader::Plugin) {
        // Adding a half before the cast cuts off the fraction rounds to nearest. A width under
        // half a sample gives 0: 0.4 µs at 1 MHz is 0.4 samples, and 0.9 is cut to 0.
        return static_cast<std::uint64_t>(seconds * rateHz + 0.5);
    }
    // Rounds up: 30 µs at 50 kHz is 1.5 samples, so 2. The tiny subtraction keeps a whole product
    // that floating point left a hair too high, such as 40 µs giving just over 2, from becoming 3.
    // A width of 0 comes out as 0 and is raised to 1 below.
    const double samples = std::ceil(seconds * rateHz - 1e-9);
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(samples));
}

std::vector<std::string> PluginOnlyOptions(const DecodeOptions& options) {
    std::vector<std::string> given;
    if (options.strict) given.emplace_back("--strict");
    // Tests whether the option was given, not what its text holds, so an empty settings text is
    // listed too.
    if (options.settingsText) given.emplace_back("--settings");
    if (options.markers) given.emplace_back("--markers");
    return given;
}

std::string InputName(const DecodeOptions& options, const capture::CaptureReader& source) {
    // The device is tested before the empty input: a device run without an input path would
    // otherwise be called the simulated signal.
    if (!options.device.empty()) return source.Name();
    if (options.input.empty()) return "the simulated signal";
    if (options.input == "-") return "standard input";
    return options.input;
}

}  // namespace

RunPlan PlanRun(const DecodeOptions& options, hostside::AnalyzerSession& session) {
    RunPlan plan;
    plan.source = OpenSource(options, session);
    plan.format = !options.device.empty() ? "device"
                  : options.input.empty()  ? std::string()
                                           : FormatOf(options);
    plan.inputName = InputName(options, *plan.source);
    plan.followed = InputMayPause(options);
    WarnOfRateOverride(options, *plan.source);
    plan.rateHz = RateOf(options, *plan.source);
    plan.pluginMinimumHz = session.MinimumSampleRateHz();
    // Must be set before Coarse() is asked and MaxPulse is called: the plan's default is the
    // plug-in, which would skip the notice and count pulses the wrong way.
    plan.reader = ReaderFor(plan.rateHz, plan.pluginMinimumHz, plan.source->Name());
    if (plan.Coarse()) {
        plan.coarseNotice = CoarseNotice(plan.rateHz, plan.pluginMinimumHz);
        plan.pluginOnlyOptions = PluginOnlyOptions(options);
    }
    plan.maxPulseSamples = MaxPulse(options, plan.rateHz, plan.reader);
    plan.strict = options.strict;
    plan.settingsText = options.settingsText;
    if (!options.settingsText) {
        // Strict picks the profile only without a settings text; with one, the profile stays empty
        // even when strict is set.
        plan.faultProfile = options.strict ? timing::StrictProfileUs : timing::StandardProfileUs;
    }
    plan.base = options.base;
    plan.reading = options.packetReading.reading;
    plan.filter = options.packetReading.filter;
    plan.progress = options.progress;
    plan.reopen = Reopener(options);
    return plan;
}

void PlanChannels(RunPlan& plan, const DecodeOptions& options) {
    // Read from the plan again, as the outputs chosen since PlanRun may have replaced the source.
    const capture::CaptureReader& source = *plan.source;
    // With --rails alone no search is made, and dcc keeps its default until ChooseRoles sets it to
    // rail P. When --channel is given too, that channel stays the track's and the rails only fill
    // their own roles.
    const bool railsNamed = !options.rails.empty() && options.channel.empty();
    // The channels' roles are looked for in the pass that finds the DCC
    // channel, when there is one.
    std::optional<RoleLooks> looks;
    if (RolesLookedFor(plan, options)) looks.emplace(source.ChannelNames().size(), plan.rateHz);
    if (!railsNamed) {
        plan.channels.dcc =
            options.channel.empty()
                ? FindDccChannel(source, plan.rateHz, plan.reopen, UnitSizeDoubt(options),
                                 looks ? &*looks : nullptr)
                : ChooseChannel(source.ChannelNames(), options.channel, source.Name());
    }
    // Comes after dcc is chosen, because the other roles are checked against it: a channel already
    // read as the track is refused as detector or current sense.
    ChooseRoles(plan, options, looks ? &*looks : nullptr);
}

std::string CoarseNotice(U32 rateHz, U32 pluginMinimumHz) {
    return capture::SigrokRateText(rateHz) + " is below the plug-in's " +
           capture::SigrokRateText(pluginMinimumHz) +
           ": packets read by the coarse reader (resolution " + PeriodUs(rateHz) +
           " µs); bit timing not judged";
}

}  // namespace app
