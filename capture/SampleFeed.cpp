/*
 * Extracts one channel's edges from raw sample bytes; they pile up in a buffer until Attach
 * creates the capture, and from then on each Push publishes its own at once.
 */
#include "capture/SampleFeed.h"

namespace capture {

SampleFeed::SampleFeed(unsigned unitSize, unsigned channel, std::size_t pieceBytes)
    : extractor(unitSize, channel) {
    edges.resize(extractor.MaxEdges(pieceBytes));
}

void SampleFeed::Push(const U8* bytes, std::size_t count) {
    // Grows only for a piece larger than any before: never per sample.
    const std::size_t room = held + extractor.MaxEdges(count);
    if (edges.size() < room) edges.resize(room);
    held += extractor.Extract(bytes, count, edges.data() + held);
    if (capture) Publish();
}

std::shared_ptr<hostside::Capture> SampleFeed::Attach(U32 sampleRateHz) {
    capture = std::make_shared<hostside::Capture>(sampleRateHz, extractor.InitialLevel());
    Publish();
    return capture;
}

void SampleFeed::Publish() {
    capture->AppendEdges(edges.data(), held);
    held = 0;
    // Needed even when no edge was found, so that a flat stretch still lengthens the capture.
    capture->ExtendTo(extractor.SampleCount());
}

}  // namespace capture
