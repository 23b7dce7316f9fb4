// The levels of every channel of a text capture (VCD, CSV) while it is
// watched: a change of a channel's level is an edge for the watcher. Two
// changes at one sample are told once; a look for activity needs no more.
#pragma once

#include <vector>

#include "capture/ChannelWatcher.h"

namespace capture {

class WatchedLevels {
public:
    WatchedLevels(unsigned channelCount, ChannelWatcher& watcher)
        : levels(channelCount, false), lastEdge(channelCount, 0), watcher(watcher) {}

    void Set(unsigned channel, U64 sample, bool high) {
        if (sample == 0) watcher.Start(channel, high);
        if (levels[channel] == high) return;
        levels[channel] = high;
        if (sample == 0 || sample == lastEdge[channel]) return;  // the level at 0 is no edge
        lastEdge[channel] = sample;
        watcher.Edge(channel, sample);
    }

private:
    std::vector<bool> levels;
    std::vector<U64> lastEdge;
    ChannelWatcher& watcher;
};

}  // namespace capture
