/*
 * Turns a channel's edges into a sigrok session, one byte a sample. The constructor writes a valid
 * archive with no samples yet; AddEdge then fills in the level up to each edge and flips it, and
 * Finish fills the tail. Both use FillTo, which passes every full chunk to FlushChunk to be added
 * to the reopened archive. filled, lastEdge and level carry the position between calls. Without a
 * successful Finish the destructor deletes the file.
 */
#include "capture/SrWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>

#include "hostside/HostError.h"

namespace capture {

namespace {

constexpr char VersionText[] = "2";
// Deflate at its fastest: runs of equal bytes shrink well at any level.
constexpr zip_uint32_t CompressionLevel = 1;

std::string MetadataText(U32 sampleRateHz, const std::string& channelName) {
    return "[global]\n"
           "sigrok version=0.5.2\n"
           "\n"
           "[device 1]\n"
           "capturefile=logic-1\n"
           "total probes=1\n"
           "samplerate=" +
           SigrokRateText(sampleRateHz) +
           "\n"
           "unitsize=1\n"
           "probe1=" +
           channelName + "\n";
}

// Returns a copy, because the text belongs to the archive and callers discard that before they
// throw.
std::string ZipErrorText(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

// Opens the archive at path: created afresh, or the one written so far.
zip_t* OpenArchive(const std::string& path, bool create) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), create ? ZIP_CREATE | ZIP_TRUNCATE : 0, &error);
    if (archive == nullptr) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        std::string message = "cannot " + std::string(create ? "create " : "reopen ") + path +
                              ": " + zip_error_strerror(&details) +
                              "; check the folder exists and is writable";
        zip_error_fini(&details);
        throw hostside::HostError(message);
    }
    return archive;
}

// Adds one entry from memory that stays valid until the archive is closed.
void AddEntry(zip_t* archive, const std::string& path, const char* name, const void* data,
              U64 size) {
    zip_source_t* source = zip_source_buffer(archive, data, size, 0);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        const std::string reason = ZipErrorText(archive);
        // The archive takes over the source only when zip_file_add succeeds; until then it must be
        // freed here.
        if (source != nullptr) zip_source_free(source);
        zip_discard(archive);
        throw hostside::HostError("cannot write " + path + ": " + reason);
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             CompressionLevel);
}

void CloseArchive(zip_t* archive, const std::string& path) {
    // libzip compresses and writes the added entries during the close, so a full disk shows up
    // here. A failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        const std::string reason = ZipErrorText(archive);
        zip_discard(archive);
        throw hostside::HostError("cannot write " + path + ": " + reason +
                                  "; check the free space");
    }
}

}  // namespace

// Uses the largest unit that does not exceed the rate. 1,050,000 gives 1 MHz and a fraction of
// 50000, padded to 050000 and trimmed to 05, so the text is 1.05 MHz. Without the padding it would
// read 1.5 MHz. A rate of 0 falls through to the Hz entry.
std::string SigrokRateText(U64 sampleRateHz) {
    struct Prefix {
        U64 factor;
        const char* unit;
        int digits;
    };
    static constexpr Prefix Prefixes[] = {
        {1'000'000'000, "GHz", 9}, {1'000'000, "MHz", 6}, {1'000, "kHz", 3}, {1, "Hz", 0}};
    for (const Prefix& p : Prefixes) {
        if (sampleRateHz < p.factor && p.factor != 1) continue;
        std::string text = std::to_string(sampleRateHz / p.factor);
        if (const U64 fraction = sampleRateHz % p.factor; fraction != 0) {
            std::string digits = std::to_string(fraction);
            digits.insert(0, static_cast<std::size_t>(p.digits) - digits.size(), '0');
            digits.erase(digits.find_last_not_of('0') + 1);
            text += "." + digits;
        }
        return text + " " + p.unit;
    }
    return "0 Hz";
}

SrWriter::SrWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
                   const std::string& channelName, U64 chunkBytes)
    : path(path), chunkBytes(std::max<U64>(chunkBytes, 1)), level(initialLevel != BitLow ? 1 : 0) {
    // Checked before OpenArchive truncates, so a bad rate leaves an existing file at path
    // untouched.
    if (sampleRateHz == 0) {
        throw hostside::HostError("cannot write " + path + ": the sample rate is 0; give the rate");
    }
    // this-> picks the member, which is at least 1; the parameter of the same name may be 0, and a
    // chunk size of 0 would keep FillTo looping without progress.
    chunk.reserve(this->chunkBytes);
    const std::string metadata = MetadataText(sampleRateHz, channelName);
    zip_t* archive = OpenArchive(path, true);
    // The - 1 keeps the string's terminating zero out of the entry.
    AddEntry(archive, path, "version", VersionText, sizeof VersionText - 1);
    AddEntry(archive, path, "metadata", metadata.data(), metadata.size());
    CloseArchive(archive, path);
}

SrWriter::~SrWriter() {
    if (!finished) std::remove(path.c_str());
}

// Appends the current level in runs that end at a chunk border. With chunks of 4 bytes and 3
// samples filled, FillTo(9) adds 1 and flushes, adds 4 and flushes, then leaves 1 in the buffer.
void SrWriter::FillTo(U64 sample) {
    while (filled < sample) {
        const U64 room = chunkBytes - chunk.size();
        const U64 run = std::min(room, sample - filled);
        chunk.insert(chunk.end(), run, level);
        filled += run;
        // Flushing as soon as the chunk is full keeps room above 0 for the next round.
        if (chunk.size() == chunkBytes) FlushChunk();
    }
}

void SrWriter::FlushChunk() {
    // Happens when Finish lands exactly on a chunk border or on a length of 0; no empty entry is
    // written and no number used up.
    if (chunk.empty()) return;
    const std::string name = "logic-1-" + std::to_string(++chunkCount);
    zip_t* archive = OpenArchive(path, false);
    AddEntry(archive, path, name.c_str(), chunk.data(), chunk.size());
    CloseArchive(archive, path);
    // Only after the close, since the zip source points into chunk until then. The reserved memory
    // is kept for the next chunk.
    chunk.clear();
}

void SrWriter::AddEdge(U64 sample) {
    if (sample <= lastEdge) {
        throw hostside::HostError("cannot write " + path + ": edge at sample " +
                                  std::to_string(sample) + " does not follow the edge at " +
                                  std::to_string(lastEdge) +
                                  " (edges must rise strictly from sample 1)");
    }
    // Fills before flipping, so the edge's own sample gets the new level. Starting low, edges at 3
    // and 5 and a length of 6 give 0 0 0 1 1 0.
    FillTo(sample);
    lastEdge = sample;
    level ^= 1U;
}

void SrWriter::AddEdges(const U64* edges, U64 count) {
    for (U64 i = 0; i < count; ++i) AddEdge(edges[i]);
}

void SrWriter::Finish(U64 totalSamples) {
    if (finished) return;
    // The sample at the last edge must itself exist, so the length has to be greater than
    // lastEdge, not equal to it.
    if (lastEdge > 0 && totalSamples <= lastEdge) {
        throw hostside::HostError("cannot write " + path + ": the capture ends at " +
                                  std::to_string(totalSamples) +
                                  " samples, before its last edge at " + std::to_string(lastEdge));
    }
    FillTo(totalSamples);
    FlushChunk();
    // Set last: if writing the tail throws, the destructor still removes the file.
    finished = true;
}

}  // namespace capture
