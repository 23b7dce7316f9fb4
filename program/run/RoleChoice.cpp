#include "run/RoleChoice.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/QuotedText.h"
#include "capture/ReadStop.h"
#include "commands/UserError.h"
#include "railcom/RailPair.h"
#include "run/ChannelChoice.h"
#include "run/DccActivity.h"
#include "run/RoleLooks.h"
#include "terminal/InterruptWatch.h"

namespace app {

namespace {

// The level a channel moves to at its edge number i.
bool HighAfter(const ChannelLook& look, std::size_t i) {
    return look.initialHigh != (i % 2 == 0);
}

// Two rails: at nearly every edge of one, the other changes too (within a
// skew) the other way. The levels at the first sample prove nothing: the
// rails sit at one level before the booster drives them, in a cutout, and
// inside the skew between their edges.
bool Complementary(const ChannelLook& a, const ChannelLook& b, U32 rate) {
    if (a.edges.size() < 50 || b.edges.size() < 50) return false;
    const U64 skew = std::max<U64>(1, U64{rate} * railcom::RailSkewLimitUs / 1'000'000);
    const U64 end = std::min(a.edges.back(), b.edges.back());
    std::size_t j = 0, matched = 0, compared = 0;
    for (std::size_t i = 0; i < a.edges.size() && a.edges[i] <= end; ++i) {
        ++compared;
        while (j < b.edges.size() && b.edges[j] + skew < a.edges[i]) ++j;
        if (j < b.edges.size() && b.edges[j] <= a.edges[i] + skew &&
            HighAfter(a, i) != HighAfter(b, j)) {
            ++matched;
        }
    }
    // A probe across the rails moves with P, so never with N the other way.
    return compared > 0 && matched * 10 >= compared * 9;
}

std::string Named(const std::vector<std::string>& names, unsigned index) {
    return capture::EscapedMessage(std::to_string(index) + " " + capture::QuotedText(names[index]));
}

// A channel named for one role that already has another: the detector or
// the current sense on the track's own channel reads nothing it should.
void RefuseTaken(const RunPlan& plan, unsigned index, const std::string& option,
                 const std::vector<std::string>& names) {
    const ChannelRoles& c = plan.channels;
    std::string role;
    if (c.railP && index == *c.railP)
        role = "rail P";
    else if (c.railN && index == *c.railN)
        role = "rail N";
    else if (index == c.dcc)
        role = "the track's channel";
    else if (c.railcom && index == *c.railcom)
        role = "the RailCom detector";
    if (role.empty()) return;
    throw UserError(option + " names channel " + Named(names, index) + ", " + role + "; give " +
                    option + " the channel of its own probe");
}

void ChooseNamed(RunPlan& plan, const DecodeOptions& options, const std::vector<std::string>& names,
                 const std::string& source) {
    if (!options.rails.empty()) {
        const std::size_t comma = options.rails.find(',');
        if (comma == std::string::npos || comma == 0 || comma + 1 == options.rails.size() ||
            options.rails.find(',', comma + 1) != std::string::npos) {
            throw UserError("--rails takes two channels, P,N (e.g. --rails D1,D2 or --rails 1,2)");
        }
        plan.channels.railP =
            ChooseChannel(names, options.rails.substr(0, comma), source, "--rails");
        plan.channels.railN =
            ChooseChannel(names, options.rails.substr(comma + 1), source, "--rails");
        if (*plan.channels.railP == *plan.channels.railN) {
            throw UserError("--rails names one channel twice; give rail P and rail N, P,N");
        }
        if (options.channel.empty()) plan.channels.dcc = *plan.channels.railP;
    }
    if (!options.railcom.empty()) {
        const unsigned railcom = ChooseChannel(names, options.railcom, source, "--railcom");
        RefuseTaken(plan, railcom, "--railcom", names);
        plan.channels.railcom = railcom;
    }
    if (!options.ack.empty()) {
        const unsigned ack = ChooseChannel(names, options.ack, source, "--ack");
        RefuseTaken(plan, ack, "--ack", names);
        plan.channels.ack = ack;
    }
}

// A channel already named for a role is not looked at for another.
bool HasRole(const ChannelRoles& c, unsigned index) {
    return c.railP == index || c.railN == index || c.railcom == index || c.ack == index;
}

bool LooksLikeDetector(const ChannelLook& look) {
    return look.idleAtStart && look.bytes >= 4 && look.goodBytes * 4 >= look.bytes * 3;
}

bool LooksLikeAckSense(const ChannelLook& look) {
    return look.idleAtStart && look.lasting > 0 && look.otherPulses == 0;
}

// The roles a user named are kept; the others are looked for. A channel
// named by --channel is the probe the track is read from, so then no rails
// are looked for to read it from instead.
void LookForRoles(RunPlan& plan, const DecodeOptions& options,
                  const std::vector<std::string>& names, const std::vector<ChannelLook>& looks) {
    const U32 rate = plan.rateHz;
    // Rails: a complementary pair, one without the track's own channel first.
    std::optional<std::pair<unsigned, unsigned>> rails;
    const bool railsWanted = options.rails.empty() && options.channel.empty();
    for (int pass = 0; pass < 2 && !rails && railsWanted; ++pass) {
        for (unsigned a = 0; a < names.size() && !rails; ++a) {
            for (unsigned b = a + 1; b < names.size() && !rails; ++b) {
                const bool withTrack = a == plan.channels.dcc || b == plan.channels.dcc;
                if (pass == 0 && withTrack) continue;
                if (looks[a].dcc && looks[b].dcc && Complementary(looks[a], looks[b], rate)) {
                    rails = {a, b};
                }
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
        const ChannelLook& look = looks[i];
        if (look.dcc || i == plan.channels.dcc || HasRole(plan.channels, i)) continue;
        if (!plan.channels.railcom && LooksLikeDetector(look)) {
            plan.channels.railcom = i;
            std::cerr << "railsnoop: channel " << Named(names, i)
                      << " taken as the RailCom detector: " << look.goodBytes << " of "
                      << look.bytes
                      << " bytes read at 250 kbaud are 4-of-8 codes; give --railcom for "
                         "another\n";
            continue;
        }
        if (!plan.channels.ack && LooksLikeAckSense(look)) {
            plan.channels.ack = i;
            std::cerr << "railsnoop: channel " << Named(names, i)
                      << " taken as the programming track's current sense: " << look.lasting
                      << " of its " << look.pulses << (look.pulses == 1 ? " pulse" : " pulses")
                      << " last 3-10 ms; give --ack for another\n";
        }
    }
}

// A pass of its own, when the search for the DCC channel made none.
std::vector<ChannelLook> LookAtChannels(capture::CaptureReader& reader, U32 rate) {
    RoleLooks looks(reader.ChannelNames().size(), rate);
    try {
        reader.Watch(rate, looks);
    } catch (const capture::CaptureError&) {
        // damage: what came before it is judged; the decoding reports it
    }
    if (InterruptWatch::Requested()) throw capture::ReadStopped(reader.Name());
    return looks.Result();
}

}  // namespace

bool RolesLookedFor(const RunPlan& plan, const DecodeOptions& options) {
    const bool railsKnown = !options.rails.empty() || !options.channel.empty();
    const bool allNamed = railsKnown && !options.railcom.empty() && !options.ack.empty();
    return !allNamed && plan.source->ChannelNames().size() > 1 && plan.reopen;
}

void ChooseRoles(RunPlan& plan, const DecodeOptions& options, RoleLooks* looked) {
    const std::vector<std::string> names = plan.source->ChannelNames();
    const std::string source = plan.source->Name();
    ChooseNamed(plan, options, names, source);
    const bool named = !options.rails.empty() || !options.railcom.empty() || !options.ack.empty();
    // A device acquires the channels named beside the track's in the same
    // pass; it cannot be read again to look for the others.
    if (named && !plan.reopen && options.device.empty()) {
        throw UserError(source +
                        " is read once, so no channel can be read beside the track; "
                        "write it to a file first and give that");
    }
    if (!options.device.empty() && !named && names.size() > 1) {
        std::cerr << "railsnoop: " << source
                  << " is read once, so no channel is looked for as the rails, a RailCom "
                     "detector or an ACK sense: name them with --rails P,N, --railcom or --ack\n";
    }
    if (!RolesLookedFor(plan, options)) return;
    if (looked && looked->Watched()) {
        if (InterruptWatch::Requested()) throw capture::ReadStopped(source);
        LookForRoles(plan, options, names, looked->Result());
    } else {
        LookForRoles(plan, options, names, LookAtChannels(*plan.reopen(), plan.rateHz));
    }
}

}  // namespace app
