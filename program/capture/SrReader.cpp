#include "capture/SrReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <mutex>
#include <set>

#include "capture/CaptureError.h"
#include "capture/QuotedText.h"
#include "capture/ReaderChecks.h"
#include "capture/WatchedSamples.h"
#include "hostside/HostError.h"
#include "zip/ZipEntryReader.h"
#include "zip/ZipSignatures.h"

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 256 * 1024;
constexpr U64 MetadataLimit = 1024 * 1024;

// A run opens one session several times (the channel search, the side
// channels' readers): a note on the file is told on its first opening only.
bool FirstNoteOn(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> noted;
    const std::lock_guard<std::mutex> hold(lock);
    return noted.insert(name).second;
}

std::string ZipOpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// libzip's verdict on the archive, opened with its consistency checks:
// ZIP_ER_OK, or the libzip error code.
int LibzipCheck(const RandomAccessFile& file) {
    // One archive at a time: libzip reads the time zone (tzset) for the
    // entries' times, whose glibc lock the thread sanitizer cannot see, and
    // sessions are opened by several runs at once (several captures).
    static std::mutex checking;
    std::lock_guard<std::mutex> lock(checking);
    const int copy = ::fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return ZIP_ER_OPEN;
    int code = ZIP_ER_OK;
    zip_t* archive = zip_fdopen(copy, ZIP_CHECKCONS, &code);
    if (!archive) {
        ::close(copy);  // zip_fdopen keeps the descriptor only when it succeeds
        return code;
    }
    zip_discard(archive);
    return ZIP_ER_OK;
}

struct ChunkNumber {
    bool isChunk = false;
    U64 number = 0;
};

// The chunk number of an entry named prefix-N (prefix alone is chunk 0, as
// older sessions write a single chunk). Throws for a number too large to be
// a chunk's: skipping it would drop its samples unnoticed.
ChunkNumber ParseChunkName(const std::string& entry, const std::string& prefix,
                           const std::string& fileName) {
    if (entry == prefix) return {true, 0};
    if (entry.size() <= prefix.size() + 1 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry[prefix.size()] != '-') {
        return {};
    }
    const char* begin = entry.data() + prefix.size() + 1;
    const char* end = entry.data() + entry.size();
    if (!std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; })) return {};
    U64 number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error == std::errc::result_out_of_range) {
        throw CaptureError(fileName + ": sample chunk " + QuotedText(entry) +
                           " has a number too large for a chunk; the session is damaged");
    }
    if (error != std::errc() || stop != end || number == 0) return {};
    return {true, number};
}

}  // namespace

SrReader::SrReader(const std::string& path)
    : file(path, StreamHead{LocalHeaderBytes, FitsZipLocalHeader}) {
    ReadEntries();
    const ZipEntry* entry = FindEntry("metadata");
    if (!entry) {
        throw CaptureError(Name() + ": has no 'metadata' entry, so it is not a sigrok session" +
                           (cutShort ? " (it is cut short: " + *cutShort + ")" : "") +
                           "; save the capture again as a session");
    }
    if (entry->size > MetadataLimit) {
        throw CaptureError(Name() + ": its 'metadata' entry is " + std::to_string(entry->size) +
                           " bytes, too large for session metadata");
    }
    std::string text;
    try {
        text = ReadWholeZipEntry(file, *entry);
    } catch (const ZipEntryError& error) {
        throw CaptureError(Name() + ": cannot read its 'metadata': " + error.what() +
                           "; the session is damaged");
    }
    metadata = ParseSessionMetadata(text, Name());
    ListChunks();
}

SrReader::~SrReader() = default;

void SrReader::ReadEntries() {
    int code = LibzipCheck(file);
    // Zero bytes after the end record, which libzip refuses and common zip
    // readers accept: the directory is read (and checked) as it stands.
    if (code == ZIP_ER_INCONS) {
        U64 padding = 0;
        try {
            padding = ZipPaddingBytes(file);
        } catch (const ZipLayoutError&) {
        }
        if (padding > 0 && FirstNoteOn(Name())) {
            std::cerr << "railsnoop: note: " << EscapedMessage(Name()) << ": " << padding
                      << (padding == 1 ? " zero byte" : " zero bytes")
                      << " after the session's end record, ignored as padding\n";
        }
        if (padding > 0) {
            code = ZIP_ER_OK;
        }
    }
    if (code == ZIP_ER_OK) {
        try {
            entries = ReadZipDirectory(file);
        } catch (const ZipLayoutError& error) {
            throw CaptureError(Name() + ": is not a usable session: " + error.what() +
                               "; the archive is damaged or crafted, save the capture again");
        }
        return;
    }
    // No end record: a session cut short keeps its entries' local headers.
    if (code == ZIP_ER_NOZIP && StartsAsZip(file)) {
        try {
            LocalZipEntries local = ScanZipLocalHeaders(file);
            entries = std::move(local.entries);
            cutShort = local.stopReason;
        } catch (const ZipLayoutError& error) {
            throw CaptureError(Name() + ": is cut short and not a usable session: " + error.what() +
                               "; the archive is damaged or crafted");
        }
        return;
    }
    if (code == ZIP_ER_NOZIP) {
        throw CaptureError(Name() + ": is not a sigrok session (" + ZipOpenError(code) +
                           "); give --format if it is another kind of capture");
    }
    if (code == ZIP_ER_INCONS || code == ZIP_ER_EXISTS) {
        const std::string what = code == ZIP_ER_EXISTS ? "two of its entries have one name"
                                                       : "its zip directory and entries disagree";
        throw CaptureError(Name() + ": is not a usable session: " + what +
                           "; the archive is damaged or crafted, save the capture again");
    }
    throw CaptureError(Name() + ": cannot open: " + ZipOpenError(code) +
                       "; check the name and that you may read it");
}

const ZipEntry* SrReader::FindEntry(const std::string& name) const {
    for (const ZipEntry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

void SrReader::ListChunks() {
    for (const ZipEntry& entry : entries) {
        const ChunkNumber name = ParseChunkName(entry.name, metadata.captureFile, Name());
        if (name.isChunk) chunks.push_back({name.number, &entry});
    }
    if (chunks.empty()) {
        throw CaptureError(Name() + ": has no sample chunks (" +
                           QuotedText(metadata.captureFile + "-1") + ", ...)" +
                           (cutShort ? "; it is cut short (" + *cutShort + ")"
                                     : "; the session holds no logic samples"));
    }
    std::sort(chunks.begin(), chunks.end(),
              [](const Chunk& a, const Chunk& b) { return a.number < b.number; });
    // Numbered from 1 (or a lone unnumbered chunk) without gaps: a missing
    // chunk would splice two stretches of signal together unnoticed.
    const U64 first = chunks.front().number;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const U64 expected = first == 0 ? i : i + 1;
        if (i > 0 && chunks[i].number == chunks[i - 1].number) {
            throw CaptureError(Name() + ": sample chunks " + QuotedText(ChunkName(chunks[i - 1])) +
                               " and " + QuotedText(ChunkName(chunks[i])) +
                               " have one number; the session is damaged");
        }
        if (chunks[i].number != expected) {
            throw CaptureError(Name() + ": sample chunk " +
                               EscapedText(metadata.captureFile + "-" + std::to_string(expected)) +
                               " is missing; the session is damaged");
        }
    }
    // A first chunk cut mid-sample leaves nothing to decode; a later one is
    // reported when the reading reaches it, after the good chunks before it.
    if (!WholeSamples(chunks.front())) throw CaptureError(CutChunkReason(chunks.front()));
}

std::string SrReader::ChunkName(const Chunk& chunk) const {
    return chunk.entry->name;
}

bool SrReader::WholeSamples(const Chunk& chunk) const {
    return chunk.entry->size % metadata.unitSize == 0;
}

std::string SrReader::CutChunkReason(const Chunk& chunk) const {
    return Name() + ": sample chunk " + QuotedText(ChunkName(chunk)) + " holds " +
           std::to_string(chunk.entry->size) + " bytes, not a whole number of " +
           std::to_string(metadata.unitSize) +
           "-byte samples; the session is damaged from there on";
}

void SrReader::Damaged(const std::string& reason) {
    if (feed && feed->Target()) feed->Target()->Fail(reason);
    EndSides(&reason);
    throw CaptureError(reason);
}

bool SrReader::ReadBeside(unsigned channelIndex, Attached attached) {
    if (feed || channelIndex >= metadata.probeNames.size()) return false;
    sides.push_back(Beside{channelIndex, std::move(attached), std::nullopt});
    return true;
}

bool SrReader::SidesStarted() const {
    return std::all_of(sides.begin(), sides.end(),
                       [](const Beside& side) { return side.feed->Started(); });
}

void SrReader::AttachSides(U32 sampleRateHz) {
    for (Beside& side : sides) {
        if (!side.feed->Target()) side.attached(side.feed->Attach(sampleRateHz));
    }
}

template <typename Append>
void SrReader::Feed(Beside& side, Append append) {
    if (side.gone) return;
    try {
        append(*side.feed);
    } catch (const hostside::HostError&) {
        // Ended by the run (its reader of that channel is done): the chosen
        // channel reads on. Anything else is a fault of ours and stays one.
        if (!side.feed->Target() || !side.feed->Target()->IsComplete()) throw;
        side.gone = true;
    }
}

// With failure null: the sides are read to the end.
void SrReader::EndSides(const std::string* failure) {
    for (Beside& side : sides) {
        hostside::Capture* capture = side.feed ? side.feed->Target() : nullptr;
        if (!capture || capture->IsComplete()) continue;
        if (failure) {
            capture->Fail(*failure);
        } else {
            capture->Complete();
        }
    }
}

void SrReader::StartChunk() {
    const std::size_t index = nextChunk++;
    currentChunk = &chunks[index];
    if (!WholeSamples(*currentChunk)) Damaged(CutChunkReason(*currentChunk));
    // One chunk gains nothing from reading ahead: streamed, its inflating
    // overlaps the decoding and only a piece of it is held at a time.
    if (!pipeline && chunks.size() > 1) {
        std::vector<const ZipEntry*> entries;
        for (const Chunk& chunk : chunks) entries.push_back(chunk.entry);
        std::vector<unsigned> lanes{channel};  // lane 0 the chosen channel, then the sides
        for (const Beside& side : sides) lanes.push_back(metadata.probeBits[side.index]);
        pipeline = std::make_unique<ChunkPipeline>(file, std::move(entries), metadata.unitSize,
                                                   lanes, ChunkPipeline::WorkersFor(chunks.size()));
    }
    whole = pipeline ? pipeline->Take(index) : nullptr;
    if (whole) return;
    try {
        current = std::make_unique<ZipEntryReader>(file, *currentChunk->entry);
    } catch (const ZipEntryError& error) {
        Damaged(Name() + ": cannot read sample chunk " + QuotedText(ChunkName(*currentChunk)) +
                ": " + error.what() + "; the session is damaged");
    }
}

bool SrReader::ReadPiece() {
    while (!current && !whole) {
        if (nextChunk >= chunks.size()) {
            if (!cutShort) return false;
            // Every chunk before the cut was whole; whether more followed is lost.
            Damaged(Name() + ": the session is cut short after sample chunk " +
                    QuotedText(ChunkName(chunks.back())) + " (" + *cutShort +
                    "), its central directory gone; the session is damaged, later chunks "
                    "may be lost");
        }
        StartChunk();
    }
    // The sides first: what is read beside the track is never behind it.
    if (whole) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Feed(sides[i], [&](SampleFeed& side) {
                side.PushScanned(whole->Scanner(i + 1), whole->Edges(i + 1),
                                 whole->EdgeCount(i + 1));
            });
        }
        feed->PushScanned(whole->Scanner(0), whole->Edges(0), whole->EdgeCount(0));
        whole = nullptr;
        return true;
    }
    std::size_t got = 0;
    try {
        got = current->Read(buffer.data(), buffer.size());
    } catch (const ZipEntryError& error) {
        Damaged(Name() + ": sample chunk " + QuotedText(ChunkName(*currentChunk)) +
                " is damaged at byte " + std::to_string(current->Done()) + " of " +
                std::to_string(currentChunk->entry->size) + ": " + error.what() +
                (cutShort ? "; the session is cut short, its central directory gone"
                          : "; the signal before it was decoded"));
    }
    if (got == 0) {
        current.reset();
        return true;
    }
    for (Beside& side : sides) {
        Feed(side, [&](SampleFeed& sideFeed) { sideFeed.Push(buffer.data(), got); });
    }
    feed->Push(buffer.data(), got);
    return true;
}

std::shared_ptr<hostside::Capture> SrReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    CheckOpenArguments(Name(), metadata.probeNames, channelIndex, sampleRateHz);
    buffer.resize(PieceBytes);
    channel = metadata.probeBits[channelIndex];
    for (Beside& side : sides) {
        side.feed.emplace(metadata.unitSize, metadata.probeBits[side.index], PieceBytes);
    }
    feed.emplace(metadata.unitSize, channel, PieceBytes);
    try {
        while (!(feed->Started() && SidesStarted()) && ReadPiece()) {
        }
    } catch (const CaptureError& error) {
        feed->Attach(sampleRateHz)->Fail(error.what());
        AttachSides(sampleRateHz);
        const std::string reason = error.what();
        EndSides(&reason);
        throw;
    }
    AttachSides(sampleRateHz);
    return feed->Attach(sampleRateHz);
}

void SrReader::Watch(U32, ChannelWatcher& watcher) {
    WatchedSamples samples(metadata.unitSize, metadata.probeBits, watcher);
    std::vector<U8> piece(PieceBytes);
    for (const Chunk& chunk : chunks) {
        if (!WholeSamples(chunk)) throw CaptureError(CutChunkReason(chunk));
        try {
            ZipEntryReader reader(file, *chunk.entry);
            while (const std::size_t got = reader.Read(piece.data(), piece.size())) {
                if (!samples.Push(piece.data(), got)) return;
            }
        } catch (const ZipEntryError& error) {
            throw CaptureError(Name() + ": sample chunk " + QuotedText(ChunkName(chunk)) +
                               " is damaged: " + error.what());
        }
    }
}

void SrReader::Stream() {
    if (!feed) throw CaptureError(Name() + ": Open a channel before streaming it");
    try {
        while (ReadPiece()) {
        }
    } catch (const std::exception& error) {
        const std::string reason = error.what();
        EndSides(&reason);
        throw;
    }
    feed->Target()->Complete();
    EndSides(nullptr);
}

// The chunk list is complete once the session is open, so this is safe while
// Stream reads.
U64 SrReader::ExpectedSamples() const {
    U64 bytes = 0;
    for (const Chunk& chunk : chunks) bytes += chunk.entry->size;
    return bytes / metadata.unitSize;
}

}  // namespace capture
