// Raw sample bytes of one channel on their way into a capture: extracts the
// edges of each piece and appends them, so the decoder sees them at once.
//
// The capture can only be made once the level at sample 0 is known, so the
// feed holds the edges of the pieces pushed before Attach.
#pragma once

#include <memory>
#include <vector>

#include "capture/EdgeExtractor.h"
#include "hostside/Capture.h"

namespace capture {

class SampleFeed {
public:
    // pieceBytes: the usual size of a piece, to size the edge buffer once
    // (allocated, not filled: only what edges are found in is touched).
    SampleFeed(unsigned unitSize, unsigned channel, std::size_t pieceBytes);

    void Push(const U8* bytes, std::size_t count);
    // The edges of a stretch of whole samples that scanner, a fresh extractor
    // of the same channel, found (numbered from the stretch's first sample):
    // appended after everything pushed so far, with an edge at the stretch's
    // start when its first sample differs from the last one before it.
    void PushScanned(const EdgeExtractor& scanner, const U64* stretchEdges, std::size_t count);
    // The level at sample 0 is known (or there are no samples at all).
    bool Started() const { return extractor.Started(); }
    // Creates the capture (level low when there were no samples).
    std::shared_ptr<hostside::Capture> Attach(U32 sampleRateHz);

    const EdgeExtractor& Extractor() const { return extractor; }
    hostside::Capture* Target() const { return capture.get(); }

private:
    // Edges stored and not yet read beyond which the feed waits for the run
    // (2 MiB of them; several of the capture's storage blocks, so a run that
    // has caught up never holds that many).
    static constexpr U64 MostUnread = 256 * 1024;

    void Publish();
    void Reserve(std::size_t count);

    EdgeExtractor extractor;
    std::unique_ptr<U64[]> edges;
    std::size_t room = 0;
    std::size_t held = 0;  // edges found before the capture exists
    std::shared_ptr<hostside::Capture> capture;
    bool waitForRun = true;
};

}  // namespace capture
