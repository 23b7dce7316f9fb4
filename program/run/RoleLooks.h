// What the search for the channels' roles sees of every channel, read side
// by side in one pass: the first edges of each, up to FirstEdges and over up
// to a minute of capture (a programming track's current sense may first
// pulse long after the capture began), and what they are: DCC half-bits (two
// such channels edge for edge are the rails), bytes at 250 kbaud (a RailCom
// detector), pulses of milliseconds (the current sense). It can watch the
// same pass that finds the DCC channel, so the input is read once for both.
#pragma once

#include <optional>
#include <vector>

#include "capture/ChannelWatcher.h"
#include "railcom/AckPulses.h"
#include "railcom/UartReader.h"

namespace app {

struct ChannelLook {
    bool initialHigh = false;
    std::vector<U64> edges;  // the first RoleLooks::FirstEdges
    U64 samples = 0;         // how far it was looked at
    bool dcc = false;        // its first edges have DCC's half-bit widths
    // Read as a detector's line: bytes, and those that are 4-of-8 codes
    // with their stop bit in place.
    unsigned bytes = 0, goodBytes = 0;
    // Pulses away from its first level: all, those of 3-10 ms (an
    // acknowledgement, give or take), and those no decoder draws (under 1 ms,
    // over 20 ms).
    unsigned pulses = 0, lasting = 0, otherPulses = 0;
    // It sits at its first level most of the time: that level is its idle
    // (false: the capture began inside a pulse, the looks above mean nothing).
    bool idleAtStart = true;
};

class RoleLooks : public capture::ChannelWatcher {
public:
    static constexpr std::size_t FirstEdges = 400;

    RoleLooks(std::size_t channels, U32 rateHz);

    void Start(unsigned channel, bool high) override;
    void Edge(unsigned channel, U64 sample) override;
    // False once every channel has shown its first edges, or a minute of
    // capture is read.
    bool Reached(U64 sample) override;

    // Whether a pass fed it.
    bool Watched() const { return watched; }
    // Once the pass is over.
    std::vector<ChannelLook> Result();

private:
    struct Watch {
        ChannelLook look;
        bool level = false;
        U64 highFrom = 0;
        U64 highSamples = 0;
        std::optional<railcom::UartReader> uart;
        railcom::AckPulseReader ack{false};
    };

    U32 rate;
    U64 sampleLimit;
    std::vector<Watch> watches;
    U64 reached = 0;
    bool watched = false;
};

}  // namespace app
