#include "run/RoleChoice.h"

#include <algorithm>
#include <bit>
#include <iostream>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/QuotedText.h"
#include "capture/ReadStop.h"
#include "commands/UserError.h"
#include "railcom/AckPulses.h"
#include "railcom/RailPair.h"
#include "railcom/UartReader.h"
#include "run/ChannelChoice.h"
#include "run/DccActivity.h"
#include "terminal/InterruptWatch.h"

namespace app {

namespace {

// Enough for the answers to a few dozen packets.
constexpr U64 ProbeEdges = 400;
constexpr U64 ProbeSeconds = 5;

struct FirstEdges {
    bool initialHigh = false;
    std::vector<U64> edges;
    U64 samples = 0;  // how far it was read

    // The level the channel sits at most of the time: a detector's idle,
    // a current sense with no decoder drawing.
    bool RestsHigh() const {
        U64 high = 0, from = 0;
        bool level = initialHigh;
        for (U64 edge : edges) {
            if (level) high += edge - from;
            from = edge;
            level = !level;
        }
        if (level) high += samples > from ? samples - from : 0;
        return 2 * high > std::max(samples, from);
    }
};

// The first edges of every channel, read side by side in one pass over the
// input: up to ProbeEdges a channel, for at most ProbeSeconds.
class StartsOfChannels : public capture::ChannelWatcher {
public:
    StartsOfChannels(std::size_t channels, U32 rate)
        : starts(channels), sampleLimit(U64{rate} * ProbeSeconds) {}
    void Start(unsigned channel, bool high) override { starts[channel].initialHigh = high; }
    void Edge(unsigned channel, U64 sample) override {
        std::vector<U64>& edges = starts[channel].edges;
        if (edges.size() < ProbeEdges && sample < sampleLimit) edges.push_back(sample);
    }
    bool Reached(U64 sample) override {
        reached = std::min(sample, sampleLimit);
        if (InterruptWatch::Requested()) return false;
        return sample < sampleLimit ||
               !std::all_of(starts.begin(), starts.end(),
                            [](const FirstEdges& s) { return s.edges.size() >= ProbeEdges; });
    }
    // A channel with all its edges was read as far as its last one.
    std::vector<FirstEdges> Result() {
        for (FirstEdges& start : starts) {
            start.samples = start.edges.size() >= ProbeEdges ? start.edges.back() + 1 : reached;
        }
        return std::move(starts);
    }

private:
    std::vector<FirstEdges> starts;
    U64 sampleLimit;
    U64 reached = 0;
};

std::vector<FirstEdges> ReadStarts(capture::CaptureReader& reader, U32 rate) {
    StartsOfChannels watcher(reader.ChannelNames().size(), rate);
    try {
        reader.Watch(rate, watcher);
    } catch (const capture::CaptureError&) {
        // damage: what came before it is judged; the decoding reports it
    }
    if (InterruptWatch::Requested()) throw capture::ReadStopped(reader.Name());
    return watcher.Result();
}

// Bytes read from the channel as a detector's line, and how many of them are
// 4-of-8 codes with their stop bit in place.
struct UartLook {
    unsigned bytes = 0;
    unsigned good = 0;
};

UartLook LookAsDetector(const FirstEdges& first, U32 rate) {
    UartLook look;
    if (first.RestsHigh() != first.initialHigh) return look;  // it starts inside a pulse
    railcom::UartReader reader(rate, first.initialHigh);
    bool level = first.initialHigh;
    auto count = [&look](const railcom::UartByte& b) {
        ++look.bytes;
        if (!b.framingError && std::popcount(b.code) == 4) ++look.good;
    };
    for (U64 edge : first.edges) {
        level = !level;
        reader.Edge(edge, level, count);
    }
    if (!first.edges.empty()) reader.Flush(first.edges.back() + rate / 1000, count);
    return look;
}

// Pulses away from the idle level: how many last 3-10 ms (an acknowledgement,
// give or take), and how many are no pulse a decoder draws (under 1 ms, over 20).
struct PulseLook {
    unsigned pulses = 0;
    unsigned lasting = 0;
    unsigned other = 0;
};

PulseLook LookAsAck(const FirstEdges& first, U32 rate) {
    PulseLook look;
    if (first.RestsHigh() != first.initialHigh) return look;  // it starts inside a pulse
    railcom::AckPulseReader reader(first.initialHigh);
    bool level = first.initialHigh;
    auto count = [&](const railcom::AckPulse& p) {
        ++look.pulses;
        const double us = static_cast<double>(p.end - p.start) * 1e6 / rate;
        if (us >= 3000 && us <= 10000) ++look.lasting;
        if (us < 1000 || us > 20000) ++look.other;
    };
    for (U64 edge : first.edges) {
        level = !level;
        reader.Edge(edge, level, count);
    }
    return look;
}

// Two rails: at nearly every edge of one, the other changes too (within a
// skew), and the two start at opposite levels or meet at one only briefly.
bool Complementary(const FirstEdges& a, const FirstEdges& b, U32 rate) {
    if (a.edges.size() < 50 || b.edges.size() < 50) return false;
    const U64 skew = std::max<U64>(1, U64{rate} * railcom::RailSkewLimitUs / 1'000'000);
    const U64 end = std::min(a.edges.back(), b.edges.back());
    std::size_t j = 0, matched = 0, compared = 0;
    for (U64 edge : a.edges) {
        if (edge > end) break;
        ++compared;
        while (j < b.edges.size() && b.edges[j] + skew < edge) ++j;
        if (j < b.edges.size() && b.edges[j] <= edge + skew) ++matched;
    }
    // Edges that match with opposite levels: the levels before the first
    // edge differ (a probe across the rails starts like P, so like N never).
    return compared > 0 && matched * 10 >= compared * 9 && a.initialHigh != b.initialHigh;
}

std::string Named(const std::vector<std::string>& names, unsigned index) {
    return capture::EscapedMessage(std::to_string(index) + " " + capture::QuotedText(names[index]));
}

void ChooseNamed(RunPlan& plan, const DecodeOptions& options, const std::vector<std::string>& names,
                 const std::string& source) {
    if (!options.rails.empty()) {
        const std::size_t comma = options.rails.find(',');
        if (comma == std::string::npos) {
            throw UserError("--rails takes two channels, P,N (e.g. --rails D1,D2 or --rails 1,2)");
        }
        plan.channels.railP = ChooseChannel(names, options.rails.substr(0, comma), source);
        plan.channels.railN = ChooseChannel(names, options.rails.substr(comma + 1), source);
        if (*plan.channels.railP == *plan.channels.railN) {
            throw UserError("--rails names one channel twice; give rail P and rail N, P,N");
        }
        if (options.channel.empty()) plan.channels.dcc = *plan.channels.railP;
    }
    if (!options.railcom.empty()) {
        plan.channels.railcom = ChooseChannel(names, options.railcom, source);
    }
    if (!options.ack.empty()) plan.channels.ack = ChooseChannel(names, options.ack, source);
}

void LookForRoles(RunPlan& plan, const std::vector<std::string>& names) {
    const U32 rate = plan.rateHz;
    const std::vector<FirstEdges> starts = ReadStarts(*plan.reopen(), rate);
    std::vector<bool> dcc(names.size());
    for (unsigned i = 0; i < names.size(); ++i) dcc[i] = LooksLikeDcc(starts[i].edges, rate);

    // Rails: a complementary pair, one without the track's own channel first.
    std::optional<std::pair<unsigned, unsigned>> rails;
    for (int pass = 0; pass < 2 && !rails; ++pass) {
        for (unsigned a = 0; a < names.size() && !rails; ++a) {
            for (unsigned b = a + 1; b < names.size() && !rails; ++b) {
                const bool withTrack = a == plan.channels.dcc || b == plan.channels.dcc;
                if (pass == 0 && withTrack) continue;
                if (dcc[a] && dcc[b] && Complementary(starts[a], starts[b], rate)) rails = {a, b};
            }
        }
    }
    if (rails) {
        plan.channels.railP = rails->first;
        plan.channels.railN = rails->second;
        std::cerr
            << "railsnoop: channels " << Named(names, rails->first) << " and "
            << Named(names, rails->second)
            << " taken as rails P and N: complementary DCC signals (the track is read from their "
               "difference); give --rails P,N for "
               "others\n";
    }
    for (unsigned i = 0; i < names.size(); ++i) {
        if (dcc[i] || i == plan.channels.dcc) continue;
        if (!plan.channels.railcom) {
            const UartLook look = LookAsDetector(starts[i], rate);
            if (look.bytes >= 4 && look.good * 4 >= look.bytes * 3) {
                plan.channels.railcom = i;
                std::cerr << "railsnoop: channel " << Named(names, i)
                          << " taken as the RailCom detector: " << look.good << " of " << look.bytes
                          << " bytes read at 250 kbaud are 4-of-8 codes; give --railcom for "
                             "another\n";
                continue;
            }
        }
        if (!plan.channels.ack) {
            const PulseLook look = LookAsAck(starts[i], rate);
            if (look.lasting > 0 && look.other == 0) {
                plan.channels.ack = i;
                std::cerr << "railsnoop: channel " << Named(names, i)
                          << " taken as the programming track's current sense: " << look.lasting
                          << " of its " << look.pulses << (look.pulses == 1 ? " pulse" : " pulses")
                          << " last 3-10 ms; give --ack for another\n";
            }
        }
    }
}

}  // namespace

void ChooseRoles(RunPlan& plan, const DecodeOptions& options) {
    const std::vector<std::string> names = plan.source->ChannelNames();
    const std::string source = plan.source->Name();
    ChooseNamed(plan, options, names, source);
    const bool named = !options.rails.empty() || !options.railcom.empty() || !options.ack.empty();
    if (named && !plan.reopen) {
        throw UserError(source +
                        " is read once, so no channel can be read beside the track; "
                        "write it to a file first and give that");
    }
    if (named || names.size() <= 1 || !plan.reopen) return;
    LookForRoles(plan, names);
}

}  // namespace app
