/*
 * Loads one zip entry's sample bytes into memory and turns them into a list of edges. Read drives
 * it: Inflate fills the sample buffer and checks it, then a new scanner goes through that buffer
 * piece by piece and appends to the edge buffer. Buffers and decompressor are kept between reads,
 * so each Read overwrites the results of the one before.
 */
#include "capture/WholeChunk.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

namespace capture {

WholeChunk::WholeChunk(unsigned sampleBytes, unsigned channelIndex)
    : decompressor(libdeflate_alloc_decompressor()), unitSize(sampleBytes), channel(channelIndex) {
    if (decompressor == nullptr) throw std::bad_alloc();
}

WholeChunk::~WholeChunk() {
    libdeflate_free_decompressor(decompressor);
}

template <typename T>
void WholeChunk::Reserve(std::unique_ptr<T[]>& buffer, std::size_t& room, std::size_t count) {
    if (room >= count) return;
    // Allocated, not filled: the read, the inflate or the scan writes what is used.
    buffer = std::make_unique_for_overwrite<T[]>(count);
    // Set only after the allocation, so that a throw leaves room matching the old buffer. Old
    // contents are not carried over.
    room = count;
}

bool WholeChunk::Read(const RandomAccessFile& file, const ZipEntry& entry) {
    edgeCount = 0;
    if (!Inflate(file, entry)) return false;
    scanner = std::make_unique<EdgeExtractor>(unitSize, channel);
    return Scan(static_cast<std::size_t>(entry.size)) && scanner->PendingBytes() == 0;
}

bool WholeChunk::Scan(std::size_t size) {
    constexpr std::size_t PieceBytes = 1024 * 1024;
    // A piece is scanned only while edgeCount is at most MostEdges, so MaxEdges for one piece on
    // top leaves room for the last piece to overshoot before it is refused.
    Reserve(edges, edgesRoom, MostEdges + scanner->MaxEdges(PieceBytes));
    for (std::size_t at = 0; at < size; at += PieceBytes) {
        if (edgeCount > MostEdges) return false;
        const std::size_t piece = std::min(PieceBytes, size - at);
        edgeCount += scanner->Extract(samples.get() + at, piece, edges.get() + edgeCount);
    }
    return edgeCount <= MostEdges;
}

bool WholeChunk::Inflate(const RandomAccessFile& file, const ZipEntry& entry) {
    if (entry.size > Limit || entry.compressedSize > Limit) return false;
    if (entry.method != ZipStored && entry.method != ZipDeflated) return false;
    const auto stored = static_cast<std::size_t>(entry.compressedSize);
    const auto expected = static_cast<std::size_t>(entry.size);
    if (entry.method == ZipStored) {
        if (stored != expected) return false;
        Reserve(samples, samplesRoom, expected);
        if (file.ReadAt(entry.dataOffset, samples.get(), stored) != stored) return false;
    } else {
        Reserve(packed, packedRoom, stored);
        Reserve(samples, samplesRoom, expected);
        if (file.ReadAt(entry.dataOffset, packed.get(), stored) != stored) return false;
        std::size_t produced = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(
            decompressor, packed.get(), stored, samples.get(), expected, &produced);
        // Given a place for the produced size, libdeflate reports success on short output too, so
        // the size is compared as well.
        if (result != LIBDEFLATE_SUCCESS || produced != expected) return false;
    }
    return libdeflate_crc32(0, samples.get(), expected) == entry.crc;
}

}  // namespace capture
