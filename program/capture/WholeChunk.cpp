/*
 * Brings one chunk into the scratch buffers, checks its size and CRC, and only then scans the
 * samples into each lane's edge buffer. Read drives these steps and gives false at the first that
 * fails, so the lanes' results count only after it returned true. Buffers that are already large
 * enough are used again.
 */
#include "capture/WholeChunk.h"

#include <libdeflate.h>

#include <algorithm>

namespace capture {

// Without a decompressor (no memory for it) every deflated chunk is streamed.
WholeChunk::Scratch::Scratch() : decompressor(libdeflate_alloc_decompressor()) {}

WholeChunk::Scratch::~Scratch() {
    libdeflate_free_decompressor(decompressor);
}

WholeChunk::WholeChunk(unsigned sampleBytes, const std::vector<unsigned>& channels)
    : unitSize(sampleBytes) {
    for (const unsigned channel : channels) lanes.push_back(Lane{channel, nullptr, nullptr});
}

template <typename T>
void WholeChunk::Reserve(std::unique_ptr<T[]>& buffer, std::size_t& room, std::size_t count) {
    // Growing drops the old contents, so room must be reserved before anything is written.
    if (room >= count) return;
    // Allocated, not filled: the read, the inflate or the scan writes what is used.
    buffer = std::make_unique_for_overwrite<T[]>(count);
    room = count;
}

bool WholeChunk::Read(const RandomAccessFile& file, const ZipEntry& entry, Scratch& scratch) {
    for (Lane& lane : lanes) lane.edgeCount = 0;
    if (!Inflate(file, entry, scratch)) return false;
    for (Lane& lane : lanes) lane.scanner = std::make_unique<EdgeExtractor>(unitSize, lane.channel);
    if (!Scan(scratch.samples.get(), static_cast<std::size_t>(entry.size))) return false;
    // Samples must come out whole: with two-byte samples, a chunk of five bytes leaves one pending
    // and does not pass.
    return std::all_of(lanes.begin(), lanes.end(),
                       [](const Lane& lane) { return lane.scanner->PendingBytes() == 0; });
}

bool WholeChunk::Scan(const U8* samples, std::size_t size) {
    constexpr std::size_t PieceBytes = 1024 * 1024;
    for (Lane& lane : lanes) {
        // A piece is scanned only while the lane holds at most MostEdges, so room for one more
        // piece's edges on top keeps Extract within the buffer.
        Reserve(lane.edges, lane.edgesRoom, MostEdges + lane.scanner->MaxEdges(PieceBytes));
    }
    for (std::size_t at = 0; at < size; at += PieceBytes) {
        const std::size_t piece = std::min(PieceBytes, size - at);
        for (Lane& lane : lanes) {
            if (lane.edgeCount > MostEdges) return false;
            lane.edgeCount +=
                lane.scanner->Extract(samples + at, piece, lane.edges.get() + lane.edgeCount);
        }
    }
    // The loop looks at the count only before a piece, so the edges of the last piece are checked
    // here.
    return std::all_of(lanes.begin(), lanes.end(),
                       [](const Lane& lane) { return lane.edgeCount <= MostEdges; });
}

bool WholeChunk::Inflate(const RandomAccessFile& file, const ZipEntry& entry, Scratch& scratch) {
    // Checked before anything is allocated, so sizes claimed by the directory cannot ask for more
    // than Limit in either buffer.
    if (entry.size > Limit || entry.compressedSize > Limit) return false;
    if (entry.method != ZipStored &&
        (entry.method != ZipDeflated || scratch.decompressor == nullptr)) {
        return false;
    }
    const auto stored = static_cast<std::size_t>(entry.compressedSize);
    const auto expected = static_cast<std::size_t>(entry.size);
    Reserve(scratch.samples, scratch.samplesRoom, expected);
    U8* samples = scratch.samples.get();
    if (entry.method == ZipStored) {
        if (stored != expected) return false;
        if (file.ReadAt(entry.dataOffset, samples, stored) != stored) return false;
    } else {
        Reserve(scratch.packed, scratch.packedRoom, stored);
        if (file.ReadAt(entry.dataOffset, scratch.packed.get(), stored) != stored) return false;
        std::size_t produced = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(
            scratch.decompressor, scratch.packed.get(), stored, samples, expected, &produced);
        // Given a place for the count, libdeflate also reports success when the output is shorter
        // than the buffer, hence the second test.
        if (result != LIBDEFLATE_SUCCESS || produced != expected) return false;
    }
    return libdeflate_crc32(0, samples, expected) == entry.crc;
}

}  // namespace capture
