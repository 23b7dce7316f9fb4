/*
 * Settles the sample rate of a run and whether it is high enough for the plug-in. RunRate gives a
 * rate that is never zero, which ReadsCoarse then compares with the plug-in's and the coarse
 * reader's minimums. The two remaining functions only word messages, a warning about an overridden
 * rate and a notice about coarse reading.
 */
#include "run/RateChoice.h"

#include <cstdio>

#include "commands/UserError.h"
#include "capture/SampleRateText.h"
#include "coarse/CoarseReader.h"

namespace app {

namespace {

// One sample period in microseconds, to three digits: 20, 33.3, 2.
std::string PeriodUs(U32 rateHz) {
    // Divides by the rate, so it must not be zero. 30000 Hz gives 33.3.
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", 1e6 / rateHz);
    return text;
}

}  // namespace

U32 RunRate(const DecodeOptions& options, const capture::CaptureReader& source) {
    const U32 rate = options.sampleRateHz.value_or(source.SampleRate());
    // Tested after the choice, so a zero given in the options is refused just like a capture that
    // states none.
    if (rate == 0) {
        throw UserError(source.Name() +
                        ": the capture has no sample rate; give one with "
                        "--samplerate (e.g. --samplerate 1M)");
    }
    return rate;
}

void WarnOfRateOverride(const DecodeOptions& options, const capture::CaptureReader& source,
                        std::ostream& warnings) {
    const U32 stated = source.SampleRate();
    // Silent when there is nothing to contradict: no rate given, none stated by the source, or
    // both equal.
    if (!options.sampleRateHz || stated == 0 || *options.sampleRateHz == stated) {
        return;
    }
    warnings << "railsnoop: warning: " << source.Name() << " states a sample rate of "
             << capture::SigrokRateText(stated) << ", but --samplerate "
             << capture::SigrokRateText(*options.sampleRateHz)
             << " is used: every time and width is read at that rate (leave out --samplerate "
                "to use the file's)\n";
}

bool ReadsCoarse(U32 rateHz, U32 pluginMinimumHz, const std::string& sourceName) {
    // A rate equal to the plug-in's minimum is enough for it. This test comes first, so the coarse
    // minimum is looked at only for rates the plug-in cannot take.
    if (rateHz >= pluginMinimumHz) {
        return false;
    }
    if (rateHz < coarse::MinimumRateHz) {
        throw UserError(sourceName + ": a sample rate of " + capture::SigrokRateText(rateHz) +
                        " is too low to read DCC (a one half-bit of 58 µs needs two samples); "
                        "capture at " +
                        capture::SigrokRateText(coarse::MinimumRateHz) + " or more, or at " +
                        capture::SigrokRateText(pluginMinimumHz) +
                        " or more for the plug-in and its bit timing");
    }
    return true;
}

// The wording holds only for a rate at which ReadsCoarse returned true, as nothing is compared
// here.
std::string CoarseNotice(U32 rateHz, U32 pluginMinimumHz) {
    return capture::SigrokRateText(rateHz) + " is below the plug-in's " +
           capture::SigrokRateText(pluginMinimumHz) +
           ": packets read by the coarse reader (resolution " + PeriodUs(rateHz) +
           " µs); bit timing not judged";
}

}  // namespace app
