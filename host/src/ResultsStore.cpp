#include "ResultsStore.h"

#include <string>

#include "hostside/HostError.h"

namespace {

[[noreturn]] void StoreFull(const char* what, U64 capacity) {
    throw hostside::HostError(std::string("the results store is full (") +
                              std::to_string(capacity) + " " + what +
                              "): decode a shorter part of the capture");
}

}  // namespace

U64 ResultsStore::AddFrame(const Frame& frame) {
    const U64 index = framesAdded.load(std::memory_order_relaxed);
    if (index >= Frames::Capacity) StoreFull("frames", Frames::Capacity);
    frames.Slot(index) = frame;
    framesAdded.store(index + 1, std::memory_order_relaxed);
    return index;
}

void ResultsStore::AddMarker(U64 sample, MarkerType type, const Channel& channel) {
    const U64 index = markersAdded.load(std::memory_order_relaxed);
    if (index >= Markers::Capacity) StoreFull("markers", Markers::Capacity);
    hostside::Marker& marker = markers.Slot(index);
    marker.sample = sample;
    marker.type = type;
    marker.channel = channel;
    marker.framesBefore = framesAdded.load(std::memory_order_relaxed);
    markersAdded.store(index + 1, std::memory_order_relaxed);
}

void ResultsStore::Commit() {
    framesCommitted.store(framesAdded.load(std::memory_order_relaxed), std::memory_order_release);
    markersCommitted.store(markersAdded.load(std::memory_order_relaxed), std::memory_order_release);
}

Frame ResultsStore::FrameAt(U64 index) const {
    if (index >= FrameCount()) return Frame();
    return frames.At(index);
}

hostside::Marker ResultsStore::MarkerAt(U64 index) const {
    if (index >= MarkerCount()) return hostside::Marker{};
    return markers.At(index);
}
