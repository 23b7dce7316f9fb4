#include "run/ChannelProbe.h"

#include <algorithm>

#include "capture/CaptureError.h"
#include "run/DccActivity.h"
#include "terminal/InterruptWatch.h"

namespace app {

namespace {

// Enough half-bits for several packets.
constexpr std::size_t ProbeEdges = 600;

// Keeps the first edges of each channel and judges a channel as soon as it
// has enough of them; stops the reading once the answer cannot change.
class DccSearch : public capture::ChannelWatcher {
public:
    DccSearch(std::size_t channelCount, U32 rate, capture::ChannelWatcher* beside)
        : rate(rate),
          beside(beside),
          sampleLimit(U64{rate} * ProbeSeconds),
          edges(channelCount),
          counts(channelCount, 0),
          judged(channelCount, false),
          dcc(channelCount, false) {}

    void Start(unsigned channel, bool high) override {
        if (beside) beside->Start(channel, high);
    }

    void Edge(unsigned channel, U64 sample) override {
        if (beside) beside->Edge(channel, sample);
        if (++counts[channel] > ProbeEdges) return;
        edges[channel].push_back(sample);
        if (edges[channel].size() == ProbeEdges) Judge(channel);
    }

    bool Reached(U64 sample) override {
        reached = sample;
        if (InterruptWatch::Requested()) {
            interrupted = true;
            return false;
        }
        const bool besideWants = beside && beside->Reached(sample);
        const bool goOn = (sample < sampleLimit && !Decided()) || besideWants;
        if (!goOn && sample >= sampleLimit) stoppedAtLimit = true;
        return goOn;
    }

    ProbeResult Result(const std::vector<std::string>& names) {
        ProbeResult result;
        result.interrupted = interrupted;
        result.stoppedAtLimit = stoppedAtLimit;
        for (std::size_t channel = 0; channel < edges.size(); ++channel) {
            if (!judged[channel]) Judge(channel);
            result.channels.push_back({static_cast<unsigned>(channel), names.at(channel),
                                       counts[channel], reached, dcc[channel]});
        }
        return result;
    }

private:
    void Judge(std::size_t channel) {
        judged[channel] = true;
        dcc[channel] = LooksLikeDcc(edges[channel], rate);
        edges[channel] = {};  // the verdict is all that is needed from here on
    }

    // Every channel judged: what is said of the others stays true too.
    bool Decided() const {
        return std::all_of(judged.begin(), judged.end(), [](bool done) { return done; });
    }

    U32 rate;
    capture::ChannelWatcher* beside;
    U64 sampleLimit;
    std::vector<std::vector<std::uint64_t>> edges;
    std::vector<U64> counts;
    std::vector<bool> judged;
    std::vector<bool> dcc;
    U64 reached = 0;
    bool interrupted = false;
    bool stoppedAtLimit = false;
};

}  // namespace

ProbeResult ProbeChannels(capture::CaptureReader& reader, U32 sampleRateHz,
                          capture::ChannelWatcher* beside) {
    const std::vector<std::string> names = reader.ChannelNames();
    DccSearch search(names.size(), sampleRateHz, beside);
    try {
        reader.Watch(sampleRateHz, search);
    } catch (const capture::CaptureError&) {
        // Damage: what came before it is judged; the decoding reports it.
    }
    return search.Result(names);
}

}  // namespace app
