/*
 * Turns a packet list into a recorded session with cutouts and answers. Each list entry is parsed
 * to an answer plan and added to the track as often as it repeats; the track reports level changes
 * through a callback that passes them straight to the writer, so the two advance together. Errors
 * in the list come out as user errors with the list's name and, where one is known, the line.
 */
#include "run/AnsweredSimulation.h"

#include "commands/UserError.h"
#include "packets/PacketList.h"
#include "packets/TrackSignal.h"
#include "railcom/AnswerPlan.h"
#include "railcom/AnsweredTrack.h"
#include "railcom/RailPair.h"
#include "terminal/InterruptWatch.h"
#include "writers/SrWriter.h"

namespace app {

namespace {

constexpr int MaxRailDelayUs = static_cast<int>(railcom::RailSkewLimitUs);

// "P:US" -> (true, US); false when it is not that form.
bool ReadSlowRail(const std::string& text, bool& railP, int& us) {
    // Needs at least one digit after the colon. On failure railP and us may already be changed, so
    // callers use them only when this returns true.
    if (text.size() < 3 || (text[0] != 'P' && text[0] != 'N') || text[1] != ':') return false;
    railP = text[0] == 'P';
    us = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        // Checking the limit before each further digit keeps us from overflowing on a long number.
        // With a limit of 20, P:999 stops at the third digit, while P:25 gets through the loop and
        // fails the final check.
        if (text[i] < '0' || text[i] > '9' || us > MaxRailDelayUs) return false;
        us = us * 10 + (text[i] - '0');
    }
    return us <= MaxRailDelayUs;
}

// The sign of the skew picks the rail that lags, and the slow rail's delay is added to that rail's
// rise only. A skew of -3 with P:4 gives P a rise of 7 and a fall of 3, and leaves N without
// delay.
railcom::RailDelays DelaysOf(const SimulateOptions& options) {
    railcom::RailDelays delays;
    const int skew = options.railSkewUs;
    const unsigned lag = static_cast<unsigned>(skew < 0 ? -skew : skew);
    // The rail that lags moves late both ways.
    if (skew > 0) delays.nRiseUs = delays.nFallUs = lag;
    if (skew < 0) delays.pRiseUs = delays.pFallUs = lag;
    bool railP = false;
    int slow = 0;
    if (!options.slowRail.empty() && ReadSlowRail(options.slowRail, railP, slow)) {
        (railP ? delays.pRiseUs : delays.nRiseUs) += static_cast<unsigned>(slow);
    }
    return delays;
}

}  // namespace

std::string SlowRailProblem(const std::string& text) {
    bool railP = false;
    int us = 0;
    if (ReadSlowRail(text, railP, us)) return {};
    return "give the rail and its delay in whole µs, P:US or N:US with US from 0 to " +
           std::to_string(MaxRailDelayUs) + ", e.g. P:4";
}

SentAnswers SendAnswered(std::istream& list, const SimulateOptions& options,
                         const std::string& path) {
    const U32 rate = options.sampleRateHz;
    const std::string& name = options.packetList;
    capture::SrWriter writer(path, rate, railcom::AnsweredTrack::InitialLevels(),
                             railcom::AnsweredChannelNames());
    railcom::AnsweredTrack track(rate, DelaysOf(options));
    packets::PacketListReader reader(list);
    packets::ListedPacket packet;
    SentAnswers sent;
    auto change = [&writer](std::uint64_t sample, std::uint8_t levels) {
        writer.SetLevels(sample, levels);
    };
    try {
        while (reader.Next(packet)) {
            railcom::AnswerPlan plan;
            try {
                plan = railcom::ParseAnswerPlan(packet.answer);
            } catch (const railcom::AnswerPlanError& error) {
                // Rethrown with the reader's line number so that the outer catch reports it like
                // any other error in the list.
                throw packets::PacketListError(reader.LineNumber(), error.what());
            }
            // Zero preamble bits in the list means the default length.
            const unsigned preamble = packet.preambleBits
                                          ? packet.preambleBits
                                          : packets::TrackSignal::DefaultPreambleBits;
            for (unsigned i = 0; i < packet.repeat; ++i) {
                // Asked before every repeat, so a large count can be interrupted too. The return
                // skips both Finish calls and leaves samples at 0, so the caller has to look at
                // whole.
                if (InterruptWatch::Requested()) {
                    sent.whole = false;
                    return sent;
                }
                track.AddPacket(packet.bytes, preamble, plan, change);
                ++sent.packets;
            }
        }
    } catch (const packets::PacketListError& error) {
        throw UserError(name + ":" + std::to_string(error.line) + ": " + error.what());
    }
    if (sent.packets == 0) {
        throw UserError(name + ": no packets in the list; write one packet a line as hex bytes, "
                               "e.g. 03 3F 9D answer ch1 adr_low=3");
    }
    // Finish can still report level changes, so the length is read after it and the writer is
    // closed last, at that length.
    track.Finish(change);
    sent.samples = track.Length();
    writer.Finish(sent.samples);
    return sent;
}

}  // namespace app
