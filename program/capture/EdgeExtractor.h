// Turns raw logic samples into the edges of one channel.
//
// A sample is unitSize bytes, little-endian, and bit k of it is channel k
// (byte k / 8, bit k % 8). The extractor keeps the level of the last sample,
// the number of samples seen and any bytes of an unfinished sample, so a
// stream cut anywhere (in the middle of a sample too) gives the same edges as
// the whole stream in one piece.
//
// The level of the very first sample is the capture's initial level; an edge
// at sample s means sample s differs from sample s - 1, so edges start at 1.
//
// The scan gathers the levels of 64 samples into one word at a time (AVX2
// for one-byte samples and SSE2 for the others where the processor has them,
// word arithmetic otherwise) and only looks at single samples where that
// word differs from its predecessor. Extract allocates nothing: edges go into
// the caller's array.
#pragma once

#include <cstddef>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class EdgeExtractor {
public:
    enum class Method { Fastest, Portable, PerSample };

    // unitSize 1..8, channel < 8 * unitSize; throws std::invalid_argument
    // otherwise. Method picks the scan (tests compare them).
    EdgeExtractor(unsigned unitSize, unsigned channel, Method method = Method::Fastest);

    // Room Extract needs in its edge array for byteCount more bytes.
    std::size_t MaxEdges(std::size_t byteCount) const;

    // Scans byteCount bytes, writes the edges found to edges (room for
    // MaxEdges(byteCount)) and returns how many it found. Slots past those
    // may be overwritten too, within that room.
    std::size_t Extract(const U8* bytes, std::size_t byteCount, U64* edges);

    unsigned UnitSize() const { return unitSize; }
    unsigned Channel() const { return channel; }
    // True once a whole sample has been seen.
    bool Started() const { return sampleCount > 0; }
    BitState InitialLevel() const { return initialLevel ? BitHigh : BitLow; }
    BitState Level() const { return level ? BitHigh : BitLow; }
    U64 SampleCount() const { return sampleCount; }
    // Bytes of a sample that has not been completed yet.
    unsigned PendingBytes() const { return pendingCount; }

    // Goes on past samples that ahead, a fresh extractor of the same channel,
    // scanned instead (a later stretch, scanned on another thread): takes on
    // its level and count. True when the first of them is an edge here (its
    // level differs from the last sample before it). Both must hold whole
    // samples only.
    bool Follow(const EdgeExtractor& ahead);

private:
    bool LevelOf(const U8* sample) const;
    std::size_t ScanPerSample(const U8* bytes, std::size_t samples, U64* edges);
    std::size_t ScanBlocks(const U8* bytes, std::size_t blocks, U64* edges);
    std::size_t CompletePending(const U8*& bytes, std::size_t& byteCount, U64* edges);

    unsigned unitSize;
    unsigned channel;
    unsigned byteInSample;
    unsigned bitInByte;
    Method method;
    bool level = false;
    bool initialLevel = false;
    U64 sampleCount = 0;
    U8 pending[8] = {};
    unsigned pendingCount = 0;
};

}  // namespace capture
