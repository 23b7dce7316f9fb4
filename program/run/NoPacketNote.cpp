/*
 * Builds the note as a count of edges followed by likely causes. NoPacketNote chooses between two
 * chains: a device goes to DeviceNote, which speaks of probes and channels but of no rate, while a
 * file gets a doubt about its rails or channel and then what RateCause says. The helpers only read
 * the facts and return text, so the causes appear in the order they are appended.
 */
#include "run/NoPacketNote.h"

#include <utility>

#include "capture/QuotedText.h"
#include "capture/SampleRateText.h"

namespace app {

namespace {

// Leaves out the channel read by its index, not its name: with D0, D1, D2 and channel 1 it gives
// "D0, D2".
std::string OtherChannels(const RunFacts& facts) {
    std::string names;
    for (std::size_t i = 0; i < facts.channels.size(); ++i) {
        if (i == facts.channel) continue;
        names += (names.empty() ? "" : ", ") + facts.channels[i];
    }
    return names;
}

// "2MHz", as --samplerate takes it.
std::string OptionRate(U32 rateHz) {
    std::string text = capture::SigrokRateText(rateHz);
    std::erase(text, ' ');
    return text;
}

// The first case that holds gives the cause, so the order matters: a stated rate that was not
// used, then a rate the widths fit, then the two cases with no better rate to offer. A fitting
// rate of 0 is turned into text too, but no case prints it.
std::string RateCause(const RunFacts& facts) {
    const std::string read = capture::SigrokRateText(facts.rateHz);
    const std::string fitting = capture::SigrokRateText(facts.fittingRateHz);
    if (facts.statedRateHz != 0 && facts.statedRateHz != facts.rateHz) {
        std::string cause = "the file states " + capture::SigrokRateText(facts.statedRateHz) +
                            " but was read at " + read + " (leave out --samplerate)";
        // Stated 4 MHz, read at 2 MHz: a fit at 4 MHz backs the file, a fit at 1 MHz is named as
        // another rate to try, and no fit (0) adds nothing.
        if (facts.fittingRateHz == facts.statedRateHz) {
            cause += ", and its edges fit DCC half-bits at that rate";
        } else if (facts.fittingRateHz != 0) {
            cause += ", though its edges fit DCC half-bits at " + fitting + " (--samplerate " +
                     OptionRate(facts.fittingRateHz) + ")";
        }
        return cause;
    }
    // From here on the stated rate is either 0 or the rate read at.
    if (facts.fittingRateHz != 0) {
        return "its edges fit DCC half-bits at " + fitting + ", not at the " + read +
               " it was read at (give --samplerate " + OptionRate(facts.fittingRateHz) + ")";
    }
    if (facts.statedRateHz == 0) {
        return "the sample rate may be wrong (read at " + read + "; --samplerate sets it)";
    }
    return "the rate the file states may be wrong (read at " + read +
           "; --samplerate overrides it)";
}

// Two channels that are not the rails differ never, or not as DCC.
std::string RailsDoubt(const RunFacts& facts) {
    // Dereferences both rails, so callers come here only after testing that both are set.
    return "rail P " + capture::QuotedText(facts.channels[*facts.railP]) + " and rail N " +
           capture::QuotedText(facts.channels[*facts.railN]) +
           " may not be the track's two rails (--rails names others; without --rails, "
           "--channel takes one probe across them), ";
}

// A device's rate is the one it samples at: the channel and the probe are
// what to look at.
std::string DeviceNote(const RunFacts& facts, std::string note) {
    if (facts.railP && facts.railN) {
        note += RailsDoubt(facts);
    } else if (facts.channels.size() > 1) {
        note += "the probe may be on another channel (this device also has " +
                OtherChannels(facts) + "; --channel picks one), ";
    }
    return note + "the probe may not be on the track signal, or the signal is not DCC";
}

}  // namespace

std::string NoPacketNote(const RunFacts& facts) {
    if (facts.edges == 0) {
        return {};
    }
    std::string note = std::to_string(facts.edges) + (facts.edges == 1 ? " edge" : " edges") +
                       " but no DCC packet: ";
    if (facts.device) return DeviceNote(facts, std::move(note));
    if (facts.railP && facts.railN) {
        note += RailsDoubt(facts);
    } else if (facts.channels.size() > 1 && facts.fittingRateHz == 0) {
        // Widths that fit DCC at another rate put this channel beyond doubt.
        note += "the signal may be on another channel (this capture also has " +
                OtherChannels(facts) + "; --channel picks one), ";
    }
    return note + RateCause(facts) + ", or the signal is not DCC";
}

}  // namespace app
