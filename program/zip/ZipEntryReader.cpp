/*
 * Hands out one zip entry piece by piece, and Read is the way in. Stored bytes go from the file
 * straight into the caller's buffer; deflated ones pass through a 64 KiB input buffer and zlib.
 * Read clips what arrives to the declared size and keeps a running count and CRC, which Finish
 * compares with the entry when no more bytes come. A caller therefore has to read until it gets 0,
 * or the checks never run. The file and the entry are held by reference and must outlive the
 * reader.
 */
#include "zip/ZipEntryReader.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace capture {
namespace {

constexpr std::size_t InputBytes = 64 * 1024;

[[noreturn]] void Bad(const std::string& what) {
    throw ZipEntryError(what);
}

[[noreturn]] void TooLong(U64 declared) {
    Bad("it holds more than the " + std::to_string(declared) + " bytes the archive declares");
}

}  // namespace

struct ZipEntryReader::Inflater {
    z_stream stream{};
    Inflater() {
        // Negative window bits: raw deflate, as zip stores it.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Bad("the inflater cannot start");
    }
    ~Inflater() { inflateEnd(&stream); }
};

ZipEntryReader::ZipEntryReader(const RandomAccessFile& file, const ZipEntry& entry)
    : file(file), entry(entry) {
    if (entry.method == ZipDeflated) {
        // A non-null inflater is also what tells Read that the entry is deflated; a stored entry
        // leaves it null and the input buffer empty.
        inflater = std::make_unique<Inflater>();
        input.resize(InputBytes);
    } else if (entry.method != ZipStored) {
        Bad("it is compressed with method " + std::to_string(entry.method) +
            ", not stored or deflated as sessions are");
    }
}

ZipEntryReader::~ZipEntryReader() = default;

// Refills the whole input buffer, so it may run only once zlib has used up the previous piece.
// With full reads, 150,000 compressed bytes arrive as 65,536, 65,536 and 18,928; a shorter read is
// fine, since consumed moves on by what came. False means no compressed bytes are left.
bool ZipEntryReader::FillInput() {
    const U64 left = entry.compressedSize - consumed;
    const std::size_t want = static_cast<std::size_t>(std::min<U64>(left, input.size()));
    if (want == 0) return false;
    const std::size_t got = file.ReadAt(entry.dataOffset + consumed, input.data(), want);
    if (got == 0) {
        Bad("the file ends after " + std::to_string(consumed) + " of its " +
            std::to_string(entry.compressedSize) + " compressed bytes");
    }
    consumed += got;
    inflater->stream.next_in = input.data();
    inflater->stream.avail_in = static_cast<uInt>(got);
    return true;
}

// Loops until at least one byte is out or the stream ends, because Read takes 0 as the end of the
// entry.
std::size_t ZipEntryReader::Inflate(U8* buffer, std::size_t count) {
    z_stream& stream = inflater->stream;
    stream.next_out = buffer;
    // Keeps the count within zlib's 32-bit field; a larger request just gets a shorter answer.
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
    const uInt room = stream.avail_out;
    while (stream.avail_out == room) {
        if (stream.avail_in == 0 && !FillInput()) {
            Bad("its compressed data ends before the end of its deflate stream");
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ended = true;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible this time, so the loop goes on.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            Bad(std::string("its deflate stream is broken (") +
                (stream.msg ? stream.msg : "inflate failed") + ")");
        }
    }
    return room - stream.avail_out;
}

void ZipEntryReader::Finish() {
    if (done != entry.size) {
        Bad("it ends after " + std::to_string(done) + " of the " + std::to_string(entry.size) +
            " bytes the archive declares");
    }
    if (crc != entry.crc) Bad("its CRC does not match its content");
}

std::size_t ZipEntryReader::Read(U8* buffer, std::size_t count) {
    if (count == 0) return 0;
    if (overlong) TooLong(entry.size);
    std::size_t got = inflater ? (ended ? 0 : Inflate(buffer, count)) : ReadStored(buffer, count);
    // Never more than declared: the bytes up to it are handed on, the next
    // read reports the rest.
    if (got > entry.size - done) {
        // With 100 bytes declared and 90 done, a piece of 16 is cut to 10 and the next Read
        // throws; with 100 done nothing is left to hand on, so it throws now.
        got = static_cast<std::size_t>(entry.size - done);
        overlong = true;
        if (got == 0) TooLong(entry.size);
    }
    if (got == 0) {
        Finish();
        return 0;
    }
    // libdeflate's CRC-32 (the same sum) runs several times as fast as zlib's.
    crc = libdeflate_crc32(crc, buffer, got);
    done += got;
    return got;
}

std::size_t ZipEntryReader::ReadStored(U8* buffer, std::size_t count) {
    const U64 left = entry.compressedSize - consumed;
    const std::size_t want = static_cast<std::size_t>(std::min<U64>(left, count));
    if (want == 0) return 0;
    const std::size_t got = file.ReadAt(entry.dataOffset + consumed, buffer, want);
    if (got == 0) {
        Bad("the file ends after " + std::to_string(consumed) + " of its " +
            std::to_string(entry.compressedSize) + " bytes");
    }
    consumed += got;
    return got;
}

std::string ReadWholeZipEntry(const RandomAccessFile& file, const ZipEntry& entry) {
    ZipEntryReader reader(file, entry);
    std::string text(static_cast<std::size_t>(entry.size), '\0');
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t got =
            reader.Read(reinterpret_cast<U8*>(text.data()) + at, text.size() - at);
        if (got == 0) break;
        at += got;
    }
    // One more read checks the end: the size and the CRC.
    U8 probe;
    // An entry of size 0 skips the loop, so this is its only read.
    reader.Read(&probe, 1);
    return text;
}

}  // namespace capture
