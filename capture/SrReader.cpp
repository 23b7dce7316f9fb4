/*
 * Reads one channel out of a zipped sigrok session. The constructor parses the metadata and builds
 * a sorted, gapless list of chunks. Open creates the feed and pulls pieces until it has started,
 * then Stream pulls the rest and completes the capture, so Open must come first. Both go through
 * ReadPiece, which walks the chunks in order using nextChunk and current and pushes the bytes into
 * the feed. Damage found on the way is raised by Damaged, after the pieces before it have been
 * delivered.
 */
#include "capture/SrReader.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "capture/CaptureError.h"
#include "capture/QuotedText.h"
#include "capture/ReaderChecks.h"

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 256 * 1024;
constexpr U64 MetadataLimit = 1024 * 1024;

// The text belongs to error, so it is copied before zip_error_fini releases it.
std::string ZipOpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The chunk number of an entry named prefix-N (prefix alone is chunk 0, as
// older sessions write a single chunk).
std::optional<U64> ChunkNumber(const std::string& entry, const std::string& prefix) {
    if (entry == prefix) return 0;
    if (entry.size() <= prefix.size() + 1 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry[prefix.size()] != '-') {
        return std::nullopt;
    }
    // The whole rest of the name must be a number that fits. With prefix logic-1, logic-1-12 gives
    // 12, while logic-1-2x stops early and is no chunk. A written 0 is refused because 0 stands
    // for the bare prefix.
    U64 number = 0;
    const char* begin = entry.data() + prefix.size() + 1;
    const char* end = entry.data() + entry.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end || number == 0) return std::nullopt;
    return number;
}

}  // namespace

// Owns the open zip entry, so resetting or replacing current closes it. read counts the bytes
// delivered, for error messages and for the length check at the end of the chunk.
struct SrReader::ChunkFile {
    zip_file_t* file = nullptr;
    const Chunk* chunk = nullptr;
    U64 read = 0;
    ~ChunkFile() {
        if (file) zip_fclose(file);
    }
};

SrReader::SrReader(const std::string& sessionPath) : path(sessionPath) {
    int code = 0;
    archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
            throw CaptureError(path + ": is not a sigrok session (" + ZipOpenError(code) +
                               "); give --format if it is another kind of capture");
        }
        throw CaptureError(path + ": cannot open: " + ZipOpenError(code) +
                           "; check the name and that you may read it");
    }
    // A constructor that throws never gets its destructor run, so the archive has to be discarded
    // here.
    try {
        metadata = ParseSessionMetadata(ReadSmallEntry("metadata"), path);
        ListChunks();
    } catch (...) {
        zip_discard(archive);
        throw;
    }
}

SrReader::~SrReader() {
    // The open entry belongs to the archive and must be closed first. Left to member destruction,
    // it would be closed only after this body had already discarded the archive.
    current.reset();
    zip_discard(archive);
}

std::string SrReader::ReadSmallEntry(const char* entryName) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, entryName, 0, &info) != 0) {
        throw CaptureError(path + ": has no '" + entryName +
                           "' entry, so it is not a sigrok "
                           "session; save the capture again as a session");
    }
    // Checked before the string is allocated, so the size stated in the zip cannot demand more
    // than 1 MiB.
    if (info.size > MetadataLimit) {
        throw CaptureError(path + ": its '" + entryName + "' entry is " +
                           std::to_string(info.size) + " bytes, too large for session metadata");
    }
    zip_file_t* file = zip_fopen(archive, entryName, 0);
    std::string text(info.size, '\0');
    const zip_int64_t got = file ? zip_fread(file, text.data(), text.size()) : -1;
    // Copied now because the message belongs to the file, which the next line closes. When the
    // entry did not even open, the archive holds the reason.
    const std::string why = file ? zip_file_strerror(file) : zip_strerror(archive);
    if (file) zip_fclose(file);
    if (got < 0 || static_cast<U64>(got) != info.size) {
        throw CaptureError(path + ": cannot read '" + entryName + "': " + why +
                           "; the file is damaged");
    }
    return text;
}

void SrReader::ListChunks() {
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0) continue;
        const std::optional<U64> number = ChunkNumber(info.name, metadata.captureFile);
        if (!number) continue;
        // Keeps the position in the zip as well as the number, since ReadPiece opens chunks by
        // index after the sort has changed their order.
        chunks.push_back({*number, static_cast<U64>(i), info.name, info.size});
    }
    if (chunks.empty()) {
        throw CaptureError(path + ": has no sample chunks (" +
                           QuotedText(metadata.captureFile + "-1") +
                           ", ...); the session holds no logic samples");
    }
    // Zip entries can stand in any order, and sorting by name would put logic-1-10 before
    // logic-1-2.
    std::sort(chunks.begin(), chunks.end(),
              [](const Chunk& a, const Chunk& b) { return a.number < b.number; });
    // Numbered from 1 (or a lone unnumbered chunk) without gaps: a missing
    // chunk would splice two stretches of signal together unnoticed.
    const U64 first = chunks.front().number;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Chunks 1, 2 and 4 fail at i = 2, where 3 is expected, and the message names chunk 3.
        const U64 expected = first == 0 ? i : i + 1;
        if (chunks[i].number != expected) {
            throw CaptureError(path + ": sample chunk " +
                               EscapedText(metadata.captureFile + "-" + std::to_string(expected)) +
                               " is missing; the session is damaged");
        }
    }
    // A first chunk cut mid-sample leaves nothing to decode; a later one is
    // reported when the reading reaches it, after the good chunks before it.
    if (!WholeSamples(chunks.front())) throw CaptureError(CutChunkReason(chunks.front()));
}

// With a unit size of 2, a chunk of 4097 bytes leaves a remainder of 1 and counts as cut. The unit
// size is a divisor here, so it must not be 0.
bool SrReader::WholeSamples(const Chunk& chunk) const {
    return chunk.size % metadata.unitSize == 0;
}

std::string SrReader::CutChunkReason(const Chunk& chunk) const {
    return path + ": sample chunk " + QuotedText(chunk.name) + " holds " +
           std::to_string(chunk.size) + " bytes, not a whole number of " +
           std::to_string(metadata.unitSize) +
           "-byte samples; the session is damaged from there on";
}

// Whoever reads the capture learns of the damage through its Fail, the caller of Open or Stream
// through the exception.
void SrReader::Damaged(const std::string& reason) {
    if (feed && feed->Target()) feed->Target()->Fail(reason);
    throw CaptureError(reason);
}

// Each call does at most one read. The loop opens the next chunk when none is open; the end of a
// chunk only closes it and returns true, so the following call moves on. True therefore means
// there may be more, not that samples were pushed.
bool SrReader::ReadPiece() {
    while (!current || !current->file) {
        if (nextChunk >= chunks.size()) return false;
        current = std::make_unique<ChunkFile>();
        // The pointer stays valid because chunks is not changed after the constructor.
        current->chunk = &chunks[nextChunk++];
        if (!WholeSamples(*current->chunk)) Damaged(CutChunkReason(*current->chunk));
        current->file = zip_fopen_index(archive, current->chunk->index, 0);
        if (!current->file) {
            Damaged(path + ": cannot open sample chunk " + QuotedText(current->chunk->name) + ": " +
                    zip_strerror(archive) + "; the session is damaged");
        }
    }
    const zip_int64_t got = zip_fread(current->file, buffer.data(), buffer.size());
    if (got < 0) {
        Damaged(path + ": sample chunk " + QuotedText(current->chunk->name) +
                " is damaged at byte " + std::to_string(current->read) + " of " +
                std::to_string(current->chunk->size) + ": " + zip_file_strerror(current->file) +
                "; the signal before it was decoded");
    }
    if (got == 0) {
        // A read of 0 is the regular end only if the bytes delivered add up to the size listed for
        // the chunk.
        if (current->read != current->chunk->size) {
            Damaged(path + ": sample chunk " + QuotedText(current->chunk->name) + " ends after " +
                    std::to_string(current->read) + " of its " +
                    std::to_string(current->chunk->size) + " bytes; the session is damaged");
        }
        current.reset();
        return true;
    }
    current->read += static_cast<U64>(got);
    feed->Push(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

std::shared_ptr<hostside::Capture> SrReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    CheckOpenArguments(path, metadata.probeNames, channelIndex, sampleRateHz);
    buffer.resize(PieceBytes);
    feed.emplace(metadata.unitSize, metadata.probeBits[channelIndex], PieceBytes);
    try {
        // Stops as soon as the feed has started, or at the end of the last chunk. Edges found so
        // far wait in the feed and are published by Attach.
        while (!feed->Started() && ReadPiece()) {
        }
    } catch (const CaptureError& error) {
        feed->Attach(sampleRateHz)->Fail(error.what());
        throw;
    }
    return feed->Attach(sampleRateHz);
}

void SrReader::Stream() {
    if (!feed) throw CaptureError(path + ": Open a channel before streaming it");
    while (ReadPiece()) {
    }
    // Reached only when the chunks ran out without an error; after damage the exception skips it,
    // so a failed capture is not marked complete.
    feed->Target()->Complete();
}

}  // namespace capture
