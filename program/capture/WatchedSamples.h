// Raw samples of every channel while they are watched (raw files, session
// chunks): each piece is scanned once a channel, its edges told.
#pragma once

#include <vector>

#include "capture/ChannelWatcher.h"
#include "capture/EdgeExtractor.h"

namespace capture {

class WatchedSamples {
public:
    // bits: the sample bit of each channel, in channel order.
    WatchedSamples(unsigned unitSize, const std::vector<unsigned>& bits, ChannelWatcher& watcher);

    // False once the watcher has seen enough.
    bool Push(const U8* bytes, std::size_t count);
    // Bytes of a sample not yet completed (the same for every channel).
    unsigned PendingBytes() const { return extractors.empty() ? 0 : extractors[0].PendingBytes(); }

private:
    std::vector<EdgeExtractor> extractors;
    bool started = false;
    std::vector<U64> edges;
    ChannelWatcher& watcher;
};

}  // namespace capture
