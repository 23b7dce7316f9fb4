// Finds the channel of a capture file that carries the DCC signal: every
// channel is read side by side in one pass over the file, and the half-bit
// widths of each one's first edges are looked at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"

namespace app {

struct ChannelActivity {
    unsigned index = 0;
    std::string name;
    U64 edges = 0;        // in the part read
    U64 samplesRead = 0;  // the length of that part
    bool dcc = false;
};

// What the look found, and whether a signal cut it short.
struct ProbeResult {
    std::vector<ChannelActivity> channels;
    bool interrupted = false;
    bool stoppedAtLimit = false;  // ProbeSeconds were read and the capture went on
};

// Reads the fresh reader's channels in one pass until each has shown enough
// edges to be judged, or for at most ProbeSeconds of the capture. A damaged
// input ends the look where the damage starts.
// beside: another watcher fed by the same pass (the look for the channels'
// roles), which keeps it going while it wants more.
ProbeResult ProbeChannels(capture::CaptureReader& reader, U32 sampleRateHz,
                          capture::ChannelWatcher* beside = nullptr);

// The longest stretch of capture looked at: a channel quiet that long at the
// start of a capture is judged to carry no DCC.
inline constexpr U64 ProbeSeconds = 60;

}  // namespace app
