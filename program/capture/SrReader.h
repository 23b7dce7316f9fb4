// A sigrok session (.sr): a zip holding "metadata" and the raw sample chunks
// <capturefile>-1, <capturefile>-2, ... in numeric order.
//
// libzip checks the archive's consistency when it is opened (central and
// local headers agree, no two entries of one name); the entries' placement
// and sizes are checked too (ZipDirectory.h) before anything is inflated.
// Chunks are then read straight out of the file, a few at once on worker
// threads, each inflated whole, checked against its size and CRC and scanned
// for edges before its edges are appended in chunk order, the level carried
// from one chunk to the next. Channels read beside the chosen one are found in
// the same inflated bytes. A chunk that fails a check is
// read again a piece at a time, as far as it goes, so that the damage is
// reported where it lies with the signal before it kept.
//
// A session cut short, its central directory gone, is read from its local
// headers: the chunks it still holds are decoded and the cut is reported as
// damage after them.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/ChunkPipeline.h"
#include "capture/RandomAccessFile.h"
#include "capture/SampleFeed.h"
#include "capture/SessionMetadata.h"
#include "zip/ZipDirectory.h"

namespace capture {

class ZipEntryReader;

class SrReader : public CaptureReader {
public:
    // Opens the zip, reads the metadata and lists the chunks; throws
    // CaptureError for anything that keeps the session from being read.
    explicit SrReader(const std::string& path);
    ~SrReader() override;

    std::string Name() const override { return file.Name(); }
    std::vector<std::string> ChannelNames() const override { return metadata.probeNames; }
    U32 SampleRate() const override { return metadata.sampleRateHz; }
    unsigned UnitSize() const { return metadata.unitSize; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    bool ReadBeside(unsigned channelIndex, Attached attached) override;
    void Watch(U32 sampleRateHz, ChannelWatcher& watcher) override;
    U64 ExpectedSamples() const override;

private:
    struct Chunk {
        U64 number;
        const ZipEntry* entry;
    };

    void ReadEntries();
    const ZipEntry* FindEntry(const std::string& name) const;
    void ListChunks();
    bool WholeSamples(const Chunk& chunk) const;
    std::string CutChunkReason(const Chunk& chunk) const;
    std::string ChunkName(const Chunk& chunk) const;
    // Reads the next piece of the current chunk; false after the last chunk.
    bool ReadPiece();
    // Starts on the next chunk: whole from the pipeline, or streamed.
    void StartChunk();
    [[noreturn]] void Damaged(const std::string& reason);

    // A channel read beside the chosen one.
    struct Beside {
        unsigned index;  // as the session lists it
        Attached attached;
        std::optional<SampleFeed> feed;
        bool gone = false;  // its capture takes no more edges
    };
    bool SidesStarted() const;
    void AttachSides(U32 sampleRateHz);
    // Appends to a side's capture; a capture the run no longer takes is let go.
    template <typename Append>
    void Feed(Beside& side, Append append);
    void EndSides(const std::string* failure);

    RandomAccessFile file;
    std::vector<ZipEntry> entries;
    // Set when the central directory is gone: why the entries end where they do.
    std::optional<std::string> cutShort;
    SessionMetadata metadata;
    std::vector<Chunk> chunks;
    std::size_t nextChunk = 0;
    std::unique_ptr<ChunkPipeline> pipeline;
    unsigned channel = 0;                     // the bit the chosen channel has in a sample
    const WholeChunk* whole = nullptr;        // the current chunk, checked and scanned already
    std::unique_ptr<ZipEntryReader> current;  // the current chunk, streamed
    const Chunk* currentChunk = nullptr;
    std::vector<U8> buffer;
    std::optional<SampleFeed> feed;
    std::vector<Beside> sides;
};

}  // namespace capture
