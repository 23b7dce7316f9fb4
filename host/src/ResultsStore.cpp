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
    const U64 firstKept = below / Array::BlockSize;
    const U64 done = freed.load(std::memory_order_relaxed);
    for (U64 b = done / Array::BlockSize; b < firstKept; ++b) array.Release(b);
    if (firstKept * Array::BlockSize > done) {
        freed.store(firstKept * Array::BlockSize, std::memory_order_relaxed);
    }
}

}  // namespace

U64 ResultsStore::AddFrame(const Frame& frame) {
    const U64 index = framesAdded.load(std::memory_order_relaxed);
    if (index >= decltype(frames)::Capacity) StoreFull("frames", decltype(frames)::Capacity);
    frames.Slot(index) = frame;
    framesAdded.store(index + 1, std::memory_order_relaxed);
    return index;
}

// The plug-in places markers on one channel or a few: the last one's number
// is the usual answer, the others are looked up in the short list.
U32 ResultsStore::ChannelNumber(const Channel& channel) {
    if (channelCount > 0 && channels.At(lastChannel) == channel) return lastChannel;
    for (U64 i = 0; i < channelCount; ++i) {
        if (channels.At(i) == channel) {
            lastChannel = static_cast<U32>(i);
            return lastChannel;
        }
    }
    channels.Slot(channelCount) = channel;
    lastChannel = static_cast<U32>(channelCount++);
    return lastChannel;
}

void ResultsStore::AddMarker(U64 sample, MarkerType type, const Channel& channel) {
    const U64 index = markersAdded.load(std::memory_order_relaxed);
    if (index >= decltype(markers)::Capacity) StoreFull("markers", decltype(markers)::Capacity);
    markers.Slot(index) = StoredMarker{sample, framesAdded.load(std::memory_order_relaxed), type,
                                       ChannelNumber(channel)};
    markersAdded.store(index + 1, std::memory_order_relaxed);
}

// Markers before frames: a reader that loads the frame count first, then the
// marker count, has every marker added before the frames it counts.
void ResultsStore::Commit() {
    markersCommitted.store(markersAdded.load(std::memory_order_relaxed), std::memory_order_release);
    framesCommitted.store(framesAdded.load(std::memory_order_relaxed), std::memory_order_release);
    if (RunState* run = pacer.load(std::memory_order_acquire); run != nullptr && Held() > MostHeld) {
        WaitForRoom(*run);
    }
}

void ResultsStore::WaitForRoom(RunState& run) {
    constexpr auto Patience = std::chrono::seconds(5);
    std::unique_lock<std::mutex> lock(run.mutex);
    while (Held() > MostHeld && !run.stop.load(std::memory_order_relaxed)) {
        const U64 before = framesFreed.load(std::memory_order_relaxed);
        const bool moved = run.changed.wait_for(lock, Patience, [&] {
            return run.stop.load(std::memory_order_relaxed) ||
                   framesFreed.load(std::memory_order_relaxed) != before;
        });
        if (!moved) {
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
    ReleaseBlocks(frames, framesFreed, std::min(frameLimit, FrameCount()));
    ReleaseBlocks(markers, markersFreed, std::min(markerLimit, MarkerCount()));
}
