// Writes one digital channel as a sigrok session file (.sr) while its edges
// arrive: a zip holding "version" (2), "metadata" (an INI naming the rate,
// the unit size of 1 byte and the probe) and the raw samples in chunks
// logic-1-1, logic-1-2, ..., one byte a sample with the channel in bit 0.
//
// The archive streams to disk in one pass: samples are rendered from the
// edges a staging buffer at a time and deflated straight into the file, so
// memory stays bounded (one staging buffer, one output buffer, a few bytes a
// chunk) and time linear in the samples, however long the capture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class ZipStreamWriter;

class SrWriter {
public:
    static constexpr U64 DefaultChunkBytes = U64{4} << 20;

    // Creates (truncates) path with its version and metadata; throws
    // CaptureError if it cannot. chunkBytes is at most 1 GiB.
    SrWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
             const std::string& channelName, U64 chunkBytes = DefaultChunkBytes);
    // Up to eight channels, probe k in bit k of each sample byte.
    SrWriter(const std::string& path, U32 sampleRateHz, U8 initialLevels,
             const std::vector<std::string>& channelNames, U64 chunkBytes = DefaultChunkBytes);
    SrWriter(const SrWriter&) = delete;
    SrWriter& operator=(const SrWriter&) = delete;
    // A file that was never finished is removed rather than left looking whole.
    ~SrWriter();

    // Edges are strictly increasing sample numbers, each at least 1: the level
    // changes at that sample. A violation throws CaptureError.
    void AddEdges(const U64* edges, U64 count);
    void AddEdge(U64 sample);
    // Every channel's level from sample on (bit k: channel k), for a capture
    // of several channels; samples strictly increasing, each at least 1.
    void SetLevels(U64 sample, U8 levels);
    // The capture is totalSamples long (every edge below it): writes the
    // samples up to there and the last chunk.
    void Finish(U64 totalSamples);

private:
    // Level samples up to (not including) sample.
    void FillTo(U64 sample);
    // Hands the staged samples to the open chunk; closes it when it is full.
    void FlushStage();

    std::string path;
    std::unique_ptr<ZipStreamWriter> archive;
    std::vector<U8> stage;  // samples not yet deflated, never more than its capacity
    U64 chunkBytes;
    U64 inChunk = 0;  // samples of the open chunk, staged ones included
    U64 filled = 0;   // samples written or staged so far
    U64 lastEdge = 0;
    U64 chunkCount = 0;
    U8 level;
    bool finished = false;
};

}  // namespace capture
