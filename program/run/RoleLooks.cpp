/*
 * Gathers, for each channel of one pass, its first edges, the bytes and pulses they make and how
 * long it stood high, then judges what kind of signal it is. Start must come before a channel's
 * edges, since it sets the level that Edge flips from. Reached notes how far the pass got and says
 * when it may stop. Result is for once, after the pass: it moves the looks out.
 */
#include "run/RoleLooks.h"

#include <algorithm>
#include <bit>

#include "run/ChannelProbe.h"
#include "run/DccActivity.h"
#include "terminal/InterruptWatch.h"

namespace app {

namespace {

void CountByte(ChannelLook& look, const railcom::UartByte& b) {
    ++look.bytes;
    if (!b.framingError && std::popcount(b.code) == 4) ++look.goodBytes;
}

}  // namespace

RoleLooks::RoleLooks(std::size_t channels, U32 rateHz)
    : rate(rateHz), sampleLimit(U64{rateHz} * ProbeSeconds), watches(channels) {
    // Edge and Result use the reader unchecked, so one is in place even for a channel that Start
    // never reaches.
    for (Watch& w : watches) w.uart.emplace(rate, false);
}

void RoleLooks::Start(unsigned channel, bool high) {
    Watch& w = watches[channel];
    w.look.initialHigh = w.level = high;
    w.uart.emplace(rate, high);
    w.ack = railcom::AckPulseReader(high);
}

void RoleLooks::Edge(unsigned channel, U64 sample) {
    Watch& w = watches[channel];
    ChannelLook& look = w.look;
    // Edges past either limit change nothing, so the counts and the high time cover the same
    // stretch as the kept edges.
    if (sample >= sampleLimit || look.edges.size() >= FirstEdges) return;
    if (w.level) w.highSamples += sample - w.highFrom;
    w.highFrom = sample;
    w.level = !w.level;
    look.edges.push_back(sample);
    w.uart->Edge(sample, w.level, [&look](const railcom::UartByte& b) { CountByte(look, b); });
    w.ack.Edge(sample, w.level, [&look, this](const railcom::AckPulse& p) {
        ++look.pulses;
        // At 1 MHz, 6000 samples are 6000 µs and count as lasting; 2 ms or 15 ms falls in neither
        // count.
        const double us = static_cast<double>(p.end - p.start) * 1e6 / rate;
        if (us >= 3000 && us <= 10000) ++look.lasting;
        if (us < 1000 || us > 20000) ++look.otherPulses;
    });
}

bool RoleLooks::Reached(U64 sample) {
    watched = true;
    reached = std::min(sample, sampleLimit);
    if (InterruptWatch::Requested()) return false;
    return sample < sampleLimit && std::any_of(watches.begin(), watches.end(), [](const Watch& w) {
               return w.look.edges.size() < FirstEdges;
           });
}

std::vector<ChannelLook> RoleLooks::Result() {
    std::vector<ChannelLook> looks;
    for (Watch& w : watches) {
        ChannelLook& look = w.look;
        // A channel with all its edges was looked at as far as its last one.
        const bool full = look.edges.size() >= FirstEdges;
        look.samples = full ? look.edges.back() + 1 : reached;
        look.dcc = LooksLikeDcc(look.edges, rate);
        U64 high = w.highSamples;
        if (w.level && look.samples > w.highFrom) high += look.samples - w.highFrom;
        // The last edge may lie beyond the last reported sample, hence the larger of the two.
        const bool restsHigh = 2 * high > std::max(look.samples, w.highFrom);
        look.idleAtStart = restsHigh == look.initialHigh;
        if (!look.edges.empty()) {
            // A byte's last bits may bring no edge; a millisecond more, 1000 samples at 1 MHz,
            // lets it end and be counted.
            w.uart->Flush(look.edges.back() + rate / 1000,
                          [&look](const railcom::UartByte& b) { CountByte(look, b); });
        }
        looks.push_back(std::move(look));
    }
    return looks;
}

}  // namespace app
