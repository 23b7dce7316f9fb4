// Writes one digital channel as a sigrok session file (.sr) while its edges
// arrive: a zip holding "version" (2), "metadata" (an INI naming the rate,
// the unit size of 1 byte and the probe) and the raw samples in chunks
// logic-1-1, logic-1-2, ..., one byte a sample with the channel in bit 0.
//
// Only the chunk being filled is held in memory. Each full chunk is added to
// the archive and the archive closed at once, so the file on disk always
// holds every finished chunk; the price is that libzip copies the (well
// compressed) earlier chunks on every close.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class SrWriter {
public:
    static constexpr U64 DefaultChunkBytes = U64{4} << 20;

    // Creates (truncates) path with its version and metadata; throws
    // hostside::HostError if it cannot.
    SrWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
             const std::string& channelName, U64 chunkBytes = DefaultChunkBytes);
    SrWriter(const SrWriter&) = delete;
    SrWriter& operator=(const SrWriter&) = delete;
    // A file that was never finished is removed rather than left looking whole.
    ~SrWriter();

    // Edges are strictly increasing sample numbers, each at least 1: the level
    // changes at that sample. A violation throws hostside::HostError.
    void AddEdges(const U64* edges, U64 count);
    void AddEdge(U64 sample);
    // The capture is totalSamples long (every edge below it): writes the
    // samples up to there and the last chunk.
    void Finish(U64 totalSamples);

private:
    // Level samples up to (not including) sample.
    void FillTo(U64 sample);
    void FlushChunk();

    std::string path;
    std::vector<U8> chunk;  // reserved once, never grows past chunkBytes
    U64 chunkBytes;
    U64 filled = 0;  // samples written or buffered so far
    U64 lastEdge = 0;
    U32 chunkCount = 0;
    U8 level;
    bool finished = false;
};

// A rate as sigrok spells it: "1 MHz", "1.5 MHz", "999.999 kHz", "500 Hz".
std::string SigrokRateText(U64 sampleRateHz);

}  // namespace capture
