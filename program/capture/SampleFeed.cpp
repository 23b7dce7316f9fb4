#include "capture/SampleFeed.h"

#include <algorithm>
#include <chrono>

namespace capture {

SampleFeed::SampleFeed(unsigned unitSize, unsigned channel, std::size_t pieceBytes)
    : extractor(unitSize, channel) {
    Reserve(extractor.MaxEdges(pieceBytes));
}

void SampleFeed::Reserve(std::size_t count) {
    auto larger = std::make_unique_for_overwrite<U64[]>(count);
    std::copy(edges.get(), edges.get() + held, larger.get());
    edges = std::move(larger);
    room = count;
}

void SampleFeed::Push(const U8* bytes, std::size_t count) {
    // Grows only for a piece larger than any before: never per sample.
    const std::size_t needed = held + extractor.MaxEdges(count);
    if (room < needed) Reserve(needed);
    held += extractor.Extract(bytes, count, edges.get() + held);
    if (capture) Publish();
}

void SampleFeed::PushScanned(const EdgeExtractor& scanner, const U64* stretchEdges,
                             std::size_t count) {
    const U64 base = extractor.SampleCount();
    if (room < held + count + 1) Reserve(std::max(room * 2, held + count + 1));
    if (extractor.Follow(scanner)) edges[held++] = base;
    for (std::size_t i = 0; i < count; ++i) edges[held++] = base + stretchEdges[i];
    if (capture) Publish();
}

std::shared_ptr<hostside::Capture> SampleFeed::Attach(U32 sampleRateHz) {
    capture = std::make_shared<hostside::Capture>(sampleRateHz, extractor.InitialLevel());
    Publish();
    return capture;
}

void SampleFeed::Publish() {
    // A reader faster than the run waits for it, holding a few blocks of
    // edges instead of the file's; a run that stops taking edges is not
    // waited for again.
    if (waitForRun && !capture->WaitForRoom(MostUnread, std::chrono::seconds(1))) {
        waitForRun = false;
    }
    capture->AppendEdges(edges.get(), held);
    held = 0;
    capture->ExtendTo(extractor.SampleCount());
}

}  // namespace capture
