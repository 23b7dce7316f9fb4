#include "capture/ChunkPipeline.h"

#include <algorithm>

#include "hostside/Processors.h"

namespace capture {

unsigned ChunkPipeline::WorkersFor(std::size_t chunkCount) {
    // Three keep ahead of the decoder on a 1 MHz session (bench/run): each
    // reads a 4 MiB chunk in about 1.5 ms, the decoder takes about 0.5 ms.
    constexpr unsigned MostThatHelp = 3;
    const unsigned processors = hostside::UsableProcessors();
    const unsigned spare = processors > 2 ? processors - 2 : 1;  // the decoder and the pump
    return static_cast<unsigned>(
        std::clamp<std::size_t>(chunkCount, 1, std::min(spare, MostThatHelp)));
}

ChunkPipeline::ChunkPipeline(const RandomAccessFile& source, std::vector<const ZipEntry*> entries,
                             unsigned unitSize, const std::vector<unsigned>& channels,
                             unsigned workerCount)
    : file(source), chunks(std::move(entries)) {
    const unsigned count = std::max(1u, workerCount);
    // Two chunks a worker: one that waits its turn to be handed on, one
    // being read, so that a worker held up for a moment stalls nobody.
    for (unsigned i = 0; i < 2 * count + 1; ++i)
        slots.push_back(std::make_unique<Slot>(unitSize, channels));
    workers.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { Work(); });
    } catch (...) {
        // Out of threads or memory (an address-space or process limit): the
        // workers that started read every chunk, if slower. With none, the
        // failure is the caller's to tell.
        if (workers.empty()) throw;
    }
}

ChunkPipeline::~ChunkPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
}

// Takes on the next chunk while its slot is free (the chunk one round of
// slots before it has been handed out and done with), reads it outside the lock.
void ChunkPipeline::Work() {
    WholeChunk::Scratch scratch;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] {
            return stopping ||
                   (nextToRead < chunks.size() && nextToRead < handedOut + slots.size());
        });
        if (stopping) return;
        const std::size_t index = nextToRead++;
        Slot& slot = *slots[index % slots.size()];
        slot.index = index;
        slot.done = false;
        lock.unlock();
        bool whole = false;
        try {
            whole = slot.chunk.Read(file, *chunks[index], scratch);
        } catch (...) {
            whole = false;  // the streaming reader meets the same fault and says what it is
        }
        lock.lock();
        slot.whole = whole;
        slot.done = true;
        changed.notify_all();
    }
}

const WholeChunk* ChunkPipeline::Take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    // The chunk handed out before is done with: its slot may take on the next.
    handedOut = index;
    changed.notify_all();
    Slot& slot = *slots[index % slots.size()];
    changed.wait(lock, [&] { return slot.done && slot.index == index; });
    return slot.whole ? &slot.chunk : nullptr;
}

}  // namespace capture
