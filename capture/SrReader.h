// A sigrok session (.sr): a zip holding "metadata" and the raw sample chunks
// <capturefile>-1, <capturefile>-2, ... in numeric order. Chunks are read
// straight out of the zip a piece at a time; libzip checks each chunk's CRC
// as its end is read.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/SampleFeed.h"
#include "capture/SessionMetadata.h"

struct zip;

namespace capture {

class SrReader : public CaptureReader {
public:
    // Opens the zip, reads the metadata and lists the chunks; throws
    // CaptureError for anything that keeps the session from being read.
    explicit SrReader(const std::string& path);
    ~SrReader() override;

    std::string Name() const override { return path; }
    std::vector<std::string> ChannelNames() const override { return metadata.probeNames; }
    U32 SampleRate() const override { return metadata.sampleRateHz; }
    unsigned UnitSize() const { return metadata.unitSize; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;

private:
    struct Chunk {
        U64 number;
        U64 index;  // in the zip
        std::string name;
        U64 size;
    };

    std::string ReadSmallEntry(const char* entryName);
    void ListChunks();
    bool WholeSamples(const Chunk& chunk) const;
    std::string CutChunkReason(const Chunk& chunk) const;
    // Reads the next piece of the current chunk; false after the last chunk.
    bool ReadPiece();
    [[noreturn]] void Damaged(const std::string& reason);

    std::string path;
    zip* archive = nullptr;
    SessionMetadata metadata;
    std::vector<Chunk> chunks;
    std::size_t nextChunk = 0;
    struct ChunkFile;
    std::unique_ptr<ChunkFile> current;
    std::vector<U8> buffer;
    std::optional<SampleFeed> feed;
};

}  // namespace capture
