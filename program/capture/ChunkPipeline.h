// Sample chunks read and checked ahead of the reader by a few worker threads
// (WholeChunk each: read, checked, scanned), handed out strictly in chunk order. Each worker holds
// one chunk's bytes while it reads it; at most two chunks' edges a worker, plus those of the one
// being handed out, wait at a time: memory stays a few chunks whatever the session's length.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/RandomAccessFile.h"
#include "capture/WholeChunk.h"
#include "zip/ZipDirectory.h"

namespace capture {

class ChunkPipeline {
public:
    // The workers a machine gets: one a spare processor, at most as many as
    // keep up with one decoder (measured in bench/run).
    static unsigned WorkersFor(std::size_t chunkCount);

    // unitSize and channels: whose edges each chunk is scanned for (the
    // lanes of each WholeChunk, in this order).
    ChunkPipeline(const RandomAccessFile& file, std::vector<const ZipEntry*> chunks,
                  unsigned unitSize, const std::vector<unsigned>& channels, unsigned workers);
    ~ChunkPipeline();  // stops the workers and waits for them
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // Waits for chunk index (0, 1, 2... in turn). The samples when the chunk
    // passed its checks, else null: read it the streaming way. Valid until
    // the next call.
    const WholeChunk* Take(std::size_t index);

private:
    struct Slot {
        Slot(unsigned unitSize, const std::vector<unsigned>& channels)
            : chunk(unitSize, channels) {}
        WholeChunk chunk;
        std::size_t index = 0;
        bool done = false;
        bool whole = false;
    };

    void Work();

    const RandomAccessFile& file;
    const std::vector<const ZipEntry*> chunks;
    std::vector<std::unique_ptr<Slot>> slots;  // chunk i goes to slot i % slots.size()
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextToRead = 0;  // the next chunk a worker takes on
    std::size_t handedOut = 0;   // chunks below this are done with
    bool stopping = false;
    std::vector<std::thread> workers;
};

}  // namespace capture
