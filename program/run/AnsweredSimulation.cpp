#include "run/AnsweredSimulation.h"

#include "commands/UserError.h"
#include "packets/PacketList.h"
#include "packets/TrackSignal.h"
#include "railcom/AnswerPlan.h"
#include "railcom/AnsweredTrack.h"
#include "terminal/InterruptWatch.h"
#include "writers/SrWriter.h"

namespace app {

SentAnswers SendAnswered(std::istream& list, const SimulateOptions& options,
                         const std::string& path) {
    const U32 rate = options.sampleRateHz;
    const std::string& name = options.packetList;
    capture::SrWriter writer(path, rate, railcom::AnsweredTrack::InitialLevels(),
                             railcom::AnsweredChannelNames());
    railcom::AnsweredTrack track(rate);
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
                throw packets::PacketListError(reader.LineNumber(), error.what());
            }
            const unsigned preamble = packet.preambleBits
                                          ? packet.preambleBits
                                          : packets::TrackSignal::DefaultPreambleBits;
            for (unsigned i = 0; i < packet.repeat; ++i) {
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
    track.Finish(change);
    sent.samples = track.Length();
    writer.Finish(sent.samples);
    return sent;
}

}  // namespace app
