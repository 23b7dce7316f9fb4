#include "run/NoPacketNote.h"

#include "capture/SampleRateText.h"

namespace app {

namespace {

std::string OtherChannels(const RunFacts& facts) {
    std::string names;
    for (std::size_t i = 0; i < facts.channels.size(); ++i) {
        if (i == facts.channel) continue;
        names += (names.empty() ? "" : ", ") + facts.channels[i];
    }
    return names;
}

std::string RateCause(const RunFacts& facts) {
    const std::string read = capture::SigrokRateText(facts.rateHz);
    if (facts.statedRateHz != 0 && facts.statedRateHz != facts.rateHz) {
        return "the file states " + capture::SigrokRateText(facts.statedRateHz) +
               " but was read at " + read + " (leave out --samplerate)";
    }
    if (facts.statedRateHz == 0) {
        return "the sample rate may be wrong (read at " + read + "; --samplerate sets it)";
    }
    return "the rate the file states may be wrong (read at " + read +
           "; --samplerate overrides it)";
}

}  // namespace

std::string NoPacketNote(const RunFacts& facts) {
    if (facts.edges == 0) {
        return {};
    }
    std::string note = std::to_string(facts.edges) + (facts.edges == 1 ? " edge" : " edges") +
                       " but no DCC packet: ";
    if (facts.channels.size() > 1) {
        note += "the signal may be on another channel (this capture also has " +
                OtherChannels(facts) + "; --channel picks one), ";
    }
    return note + RateCause(facts) + ", or the signal is not DCC";
}

}  // namespace app
