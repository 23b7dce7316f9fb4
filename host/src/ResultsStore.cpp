/*
 * Holds the slower paths of the store: opening blocks, numbering marker channels, checked reads,
 * freeing and waiting. The worker gets here from AddFrame or AddMarker when a block is full or the
 * channel changes, and from Commit when a host waits for that frame count or too many frames are
 * unfreed. The host calls ReleaseBelow, then PaceWith, which wakes a worker waiting for room. Both
 * sides meet at the RunState's mutex and condition.
 */
#include "ResultsStore.h"

#include <chrono>
#include <string>

#include "hostside/HostError.h"

namespace {

[[noreturn]] void StoreFull(const char* what, U64 capacity) {
    throw hostside::HostError(std::string("the results store is full (") +
                              std::to_string(capacity) + " " + what +
                              "): decode a shorter part of the capture");
}

[[noreturn]] void Freed(const char* what, U64 index) {
    throw hostside::HostError(std::string(what) + " " + std::to_string(index) +
                              " was freed once it was passed on (this run keeps only the "
                              "results not read yet); keep the run whole to read it again");
}

// Frees the blocks of array from the one holding freed up to the one holding below.
template <typename Array>
void ReleaseBlocks(Array& array, std::atomic<U64>& freed, U64 below) {
    // Only whole blocks go: with 8192 items a block, a limit of 20000 frees blocks 0 and 1 and
    // moves freed to 16384.
    const U64 firstKept = below / Array::BlockSize;
    const U64 done = freed.load(std::memory_order_relaxed);
    for (U64 b = done / Array::BlockSize; b < firstKept; ++b) array.Release(b);
    // The mark never moves back when a lower limit is asked for.
    if (firstKept * Array::BlockSize > done) {
        freed.store(firstKept * Array::BlockSize, std::memory_order_relaxed);
    }
}

}  // namespace

Frame* ResultsStore::NewFrameBlock(U64 index) {
    // The throw comes before AddFrame moves its count, so the frames already added stay as they
    // are.
    if (index >= decltype(frames)::Capacity) StoreFull("frames", decltype(frames)::Capacity);
    return frames.WriterBlock(index);
}

ResultsStore::StoredMarker* ResultsStore::NewMarkerBlock(U64 index) {
    if (index >= decltype(markers)::Capacity) StoreFull("markers", decltype(markers)::Capacity);
    return markers.WriterBlock(index);
}

U32 ResultsStore::LookUpChannel(const Channel& channel) {
    U64 number = 0;
    while (number < channelCount && !(channels.At(number) == channel)) ++number;
    // A channel not found is appended, and its position becomes its number. Numbers are stored in
    // markers, so entries must keep their places.
    if (number == channelCount) channels.Slot(channelCount++) = channel;
    lastChannel = static_cast<U32>(number);
    lastChannelSeen = channel;
    return lastChannel;
}

void ResultsStore::WakeReader() {
    RunState* run = watcher.load(std::memory_order_acquire);
    U64 asked = wakeAt.load(std::memory_order_relaxed);
    // Once: a host that timed out and asks anew sets a new count meanwhile.
    if (run == nullptr || !wakeAt.compare_exchange_strong(asked, NoWake, std::memory_order_relaxed)) {
        return;
    }
    // Taking the mutex keeps the wake-up from falling between the host's check of framesReady and
    // its sleep.
    std::lock_guard<std::mutex> lock(run->mutex);
    run->framesReady = true;
    run->changed.notify_all();
}

void ResultsStore::WaitForRoom(RunState& run) {
    constexpr auto Patience = std::chrono::seconds(5);
    std::unique_lock<std::mutex> lock(run.mutex);
    while (Held() > MostHeld && !run.stop.load(std::memory_order_relaxed)) {
        // Progress is measured from here: each release that moves framesFreed ends this wait, and
        // if there is still no room the next one gets the full five seconds again.
        const U64 before = framesFreed.load(std::memory_order_relaxed);
        const bool moved = run.changed.wait_for(lock, Patience, [&] {
            return run.stop.load(std::memory_order_relaxed) ||
                   framesFreed.load(std::memory_order_relaxed) != before;
        });
        if (!moved) {
            // Five seconds without a release end the pacing for the rest of the store's life,
            // since PaceWith does not set the pacer again once this flag is set.
            pacingEnded.store(true, std::memory_order_relaxed);
            pacer.store(nullptr, std::memory_order_relaxed);
            return;
        }
    }
}

void ResultsStore::PaceWith(RunState& run) {
    if (!pacingEnded.load(std::memory_order_relaxed)) pacer.store(&run, std::memory_order_release);
    run.WakeWaiters();
}

void ResultsStore::SetBubbleChannel(const Channel& channel) {
    std::lock_guard<std::mutex> lock(bubbleMutex);
    bubbleChannel = channel;
}

std::optional<Channel> ResultsStore::BubbleChannel() const {
    std::lock_guard<std::mutex> lock(bubbleMutex);
    return bubbleChannel;
}

Frame ResultsStore::FrameAt(U64 index) const {
    if (index >= FrameCount()) return Frame();
    return CountedFrameAt(index);
}

Frame ResultsStore::CountedFrameAt(U64 index) const {
    // Reads the freed mark without ordering, which relies on the rule that nobody reads the store
    // during a release.
    if (index < framesFreed.load(std::memory_order_relaxed)) Freed("frame", index);
    return frames.At(index);
}

hostside::Marker ResultsStore::MarkerAt(U64 index) const {
    if (index >= MarkerCount()) return hostside::Marker{};
    return CountedMarkerAt(index);
}

hostside::Marker ResultsStore::CountedMarkerAt(U64 index) const {
    if (index < markersFreed.load(std::memory_order_relaxed)) Freed("marker", index);
    const StoredMarker& stored = markers.At(index);
    // The channel list is written before the commit that published this marker.
    return hostside::Marker{stored.sample, stored.type, channels.At(stored.channel),
                            stored.framesBefore};
}

void ResultsStore::ReleaseBelow(U64 frameLimit, U64 markerLimit) {
    // Limiting to the committed count keeps the block the worker is still filling, as it is not
    // yet whole.
    ReleaseBlocks(frames, framesFreed, std::min(frameLimit, FrameCount()));
    ReleaseBlocks(markers, markersFreed, std::min(markerLimit, MarkerCount()));
}
