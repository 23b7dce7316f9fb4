// A session's sample chunk read in one go: its stored or deflated bytes read
// whole, inflated in one call (libdeflate) into a buffer of the size the
// directory gives, checked against the directory's CRC-32, and the edges of
// each channel the run reads found in it (numbered from the chunk's first
// sample): the chunk is inflated once however many channels are read. Only a chunk
// that is exactly as the directory says passes; anything else (a short file,
// a broken stream, a size or CRC that differs) is left to the streaming
// reader, which says what is wrong and where, and keeps what came before.
//
// The chunk keeps only its edges; the bytes it is read through live in a
// Scratch, one a reading thread, so that chunks waiting to be handed on hold
// a few hundred kilobytes each, not the megabytes of their samples.
#pragma once

#include <memory>
#include <vector>

#include "capture/EdgeExtractor.h"
#include "capture/RandomAccessFile.h"
#include "zip/ZipDirectory.h"

struct libdeflate_decompressor;

namespace capture {

class WholeChunk {
public:
    // Chunks larger than this are streamed instead: a few in flight at once
    // must not hold more memory than that. sigrok writes 4 or 10 MiB.
    static constexpr U64 Limit = 32 * 1024 * 1024;
    // A chunk with more edges than this is streamed too: a few hundred bytes
    // of deflate can hold a chunk whose every sample is an edge, eight bytes
    // each, in every slot of the pipeline. A DCC line has one edge every 50
    // samples or more at the plug-in's rates.
    static constexpr std::size_t MostEdges = Limit / 32;

    // The stored and the inflated bytes of the chunk being read, kept from
    // chunk to chunk by the thread that reads them.
    class Scratch {
    public:
        Scratch();
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

    private:
        friend class WholeChunk;
        libdeflate_decompressor* decompressor;
        std::unique_ptr<U8[]> packed;
        std::size_t packedRoom = 0;
        std::unique_ptr<U8[]> samples;
        std::size_t samplesRoom = 0;
    };

    // The channels whose edges are wanted, as EdgeExtractor takes them; lane
    // i below is channels[i].
    WholeChunk(unsigned unitSize, const std::vector<unsigned>& channels);
    WholeChunk(const WholeChunk&) = delete;
    WholeChunk& operator=(const WholeChunk&) = delete;

    // Reads and checks entry through scratch and scans it; true when it
    // passed. Throws CaptureError only for a read error of the file itself.
    bool Read(const RandomAccessFile& file, const ZipEntry& entry, Scratch& scratch);
    // The extractor that scanned a lane of the chunk (its first and last
    // level, its samples) and the edges it found.
    const EdgeExtractor& Scanner(std::size_t lane) const { return *lanes[lane].scanner; }
    const U64* Edges(std::size_t lane) const { return lanes[lane].edges.get(); }
    std::size_t EdgeCount(std::size_t lane) const { return lanes[lane].edgeCount; }

private:
    // Grows buffer to hold count items; keeps it from chunk to chunk.
    template <typename T>
    static void Reserve(std::unique_ptr<T[]>& buffer, std::size_t& room, std::size_t count);
    static bool Inflate(const RandomAccessFile& file, const ZipEntry& entry, Scratch& scratch);
    // Scans the inflated samples a piece at a time, every lane a piece while
    // it is in the cache; false once a lane is past MostEdges.
    bool Scan(const U8* samples, std::size_t size);

    struct Lane {
        unsigned channel;
        std::unique_ptr<EdgeExtractor> scanner;
        std::unique_ptr<U64[]> edges;
        std::size_t edgesRoom = 0;
        std::size_t edgeCount = 0;
    };

    unsigned unitSize;
    std::vector<Lane> lanes;
};

}  // namespace capture
