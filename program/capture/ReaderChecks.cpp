/*
 * Throws CaptureError for a channel index or sample rate that a capture cannot be opened with, and
 * otherwise returns without effect.
 */
#include "capture/ReaderChecks.h"

#include "capture/CaptureError.h"

namespace capture {

void CheckOpenArguments(const std::string& name, const std::vector<std::string>& channels,
                        unsigned channelIndex, U32 sampleRateHz) {
    // Indexes count from 0: with 8 channels, 7 passes and 8 is refused, as is any index when there
    // are none.
    if (channelIndex >= channels.size()) {
        throw CaptureError(name + ": has no channel " + std::to_string(channelIndex) + " (it has " +
                           std::to_string(channels.size()) + "); pick one by name or index");
    }
    if (sampleRateHz == 0) {
        throw CaptureError(name + ": no sample rate is known for this capture; give --samplerate "
                                  "HZ (for example 1M)");
    }
}

}  // namespace capture
