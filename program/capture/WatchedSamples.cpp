/*
 * Runs each piece of raw samples through one extractor per channel and passes the results on
 * channel by channel, so a later channel's edges follow an earlier one's whatever their samples;
 * the watcher hears how far the samples reach only after that.
 */
#include "capture/WatchedSamples.h"

namespace capture {

WatchedSamples::WatchedSamples(unsigned unitSize, const std::vector<unsigned>& bits,
                               ChannelWatcher& watcher)
    : watcher(watcher) {
    for (const unsigned bit : bits) extractors.emplace_back(unitSize, bit);
}

bool WatchedSamples::Push(const U8* bytes, std::size_t count) {
    U64 reached = 0;
    for (std::size_t channel = 0; channel < extractors.size(); ++channel) {
        EdgeExtractor& extractor = extractors[channel];
        const std::size_t room = extractor.MaxEdges(count);
        if (edges.size() < room) edges.resize(room);
        const std::size_t found = extractor.Extract(bytes, count, edges.data());
        // The level at sample 0 goes before the channel's first edges.
        if (!started && extractor.Started()) {
            watcher.Start(static_cast<unsigned>(channel), extractor.InitialLevel() == BitHigh);
        }
        for (std::size_t i = 0; i < found; ++i) {
            watcher.Edge(static_cast<unsigned>(channel), edges[i]);
        }
        reached = extractor.SampleCount();
    }
    // Set after the loop, so one call can tell the start of every channel; a piece that completes
    // no sample leaves it unset.
    started = started || reached > 0;
    return watcher.Reached(reached);
}

}  // namespace capture
