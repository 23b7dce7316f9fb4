/*
 * Builds the archive as one growing stream of bytes. Write passes data through Deflate to Emit,
 * which gathers it in a 1 MiB buffer that FlushOutput empties into the file. The running offset
 * counts each byte emitted, buffered or not, and gives the header positions that PatchHeader and
 * the central directory rely on. Call BeginEntry before any Write, and Finish last; both
 * BeginEntry and Finish close an entry still open, so calling EndEntry is optional. One compressor
 * is shared by the entries and reset between them.
 */
#include "zip/ZipStreamWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "capture/CaptureError.h"
#include "zip/ZipSignatures.h"

namespace capture {
namespace {

constexpr std::size_t OutputBytes = 1 << 20;
constexpr std::size_t DeflateWindowBytes = 256 * 1024;
constexpr U16 VersionDeflate = 20;
constexpr U16 VersionZip64 = 45;
constexpr U16 MadeOnUnix = 3 << 8;
constexpr U16 MethodDeflate = 8;
// The Unix file mode sits in the upper 16 bits of the external attributes.
constexpr U32 RegularFileMode = 0100644u << 16;
constexpr U64 Max16 = 0xFFFF;
constexpr U64 Max32 = 0xFFFFFFFFull;

// Little-endian fields appended to a record.
class Record {
public:
    Record& U16At(U64 value) { return Put(value, 2); }
    Record& U32At(U64 value) { return Put(value, 4); }
    Record& U64At(U64 value) { return Put(value, 8); }
    Record& Text(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<U8>& Bytes() const { return bytes; }

private:
    // Puts the lowest byte first: 0x04034b50 in four bytes becomes 50 4b 03 04. Bits above the
    // given size are dropped, so callers must check the range beforehand.
    Record& Put(U64 value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<U8>(value >> (8 * i)));
        return *this;
    }
    std::vector<U8> bytes;
};

// The modification time every entry gets: when the archive was started.
void DosTimeNow(U16& time, U16& date) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Seconds have five bits and so count in twos: 13:45:30 packs as 13, 45 and 15, giving 0x6DAF.
    time = static_cast<U16>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // Years count from 1980; a clock set earlier is held at 0, as a negative year would spoil the
    // packed field.
    const int year = local.tm_year + 1900 < 1980 ? 0 : local.tm_year + 1900 - 1980;
    date = static_cast<U16>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

}  // namespace

ZipStreamWriter::ZipStreamWriter(const std::string& archivePath) : path(archivePath) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw CaptureError("cannot create " + path + ": " + std::strerror(errno) +
                           "; check the folder exists and is writable");
    }
    output.reserve(OutputBytes);
    deflated.resize(DeflateWindowBytes);
    DosTimeNow(dosTime, dosDate);
}

ZipStreamWriter::~ZipStreamWriter() {
    if (streamReady) deflateEnd(&stream);
    if (fd >= 0) ::close(fd);
}

void ZipStreamWriter::Fail(const std::string& what) {
    throw CaptureError("cannot write " + path + ": " + what + "; check the free space");
}

// A write may take only part of the buffer, so the loop resumes after the bytes accepted. A result
// of 0 sets no errno and is reported as EIO.
void ZipStreamWriter::FlushOutput() {
    std::size_t done = 0;
    while (done < output.size()) {
        const ssize_t wrote = ::write(fd, output.data() + done, output.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) Fail(std::strerror(wrote < 0 ? errno : EIO));
        done += static_cast<std::size_t>(wrote);
    }
    output.clear();
}

// Flushes as soon as the buffer is full, so there is always room when the loop starts. With
// 1,000,000 bytes buffered, 100,000 more are split into 48,576 that fill it and 51,424 that stay
// after the flush.
void ZipStreamWriter::Emit(const void* bytes, std::size_t count) {
    const U8* from = static_cast<const U8*>(bytes);
    offset += count;
    while (count > 0) {
        const std::size_t room = OutputBytes - output.size();
        const std::size_t now = count < room ? count : room;
        output.insert(output.end(), from, from + now);
        from += now;
        count -= now;
        if (output.size() == OutputBytes) FlushOutput();
    }
}

void ZipStreamWriter::BeginEntry(const std::string& name, int level) {
    if (entryOpen) EndEntry();
    if (name.size() > Max16) Fail("entry name '" + name.substr(0, 40) + "...' is too long");
    if (streamReady) {
        if (deflateReset(&stream) != Z_OK) Fail("the compressor could not restart");
    } else {
        // Raw deflate (negative window bits): the zip entry holds no zlib header.
        if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            Fail("the compressor could not start");
        }
        streamReady = true;
    }
    // A reset keeps the level of the entry before, so the level is set here each time. No input
    // has gone in yet, so there is no pending output to flush.
    if (deflateParams(&stream, level, Z_DEFAULT_STRATEGY) != Z_OK) {
        Fail("the compressor refused level " + std::to_string(level));
    }
    // The offset is taken before the header is emitted, which makes it the header's own position.
    entries.push_back(Entry{name, offset, static_cast<U32>(crc32(0, nullptr, 0)), 0, 0});
    // Sizes and CRC are zero for now; PatchHeader fills them in when the entry ends.
    Record header;
    header.U32At(LocalHeaderSignature).U16At(VersionDeflate).U16At(0).U16At(MethodDeflate);
    header.U16At(dosTime).U16At(dosDate).U32At(0).U32At(0).U32At(0);
    header.U16At(name.size()).U16At(0).Text(name);
    Emit(header.Bytes().data(), header.Bytes().size());
    entryOpen = true;
}

// Runs the compressor until it has taken all of the pending input or, with Z_FINISH, has ended the
// stream.
void ZipStreamWriter::Deflate(int flush) {
    Entry& entry = entries.back();
    for (;;) {
        stream.next_out = deflated.data();
        stream.avail_out = static_cast<uInt>(deflated.size());
        const int result = deflate(&stream, flush);
        // Z_BUF_ERROR is harmless here: it comes when the last call filled the window exactly and
        // nothing more was waiting.
        if (result == Z_STREAM_ERROR) Fail("the compressor failed");
        const std::size_t produced = deflated.size() - stream.avail_out;
        entry.compressedSize += produced;
        Emit(deflated.data(), produced);
        // A full window may hide more output; finishing goes on to the stream's end.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0) return;
    }
}

// Needs an open entry, since it adds to the last one in the list. The limit is tested before any
// byte is compressed.
void ZipStreamWriter::Write(const U8* bytes, std::size_t count) {
    Entry& entry = entries.back();
    if (entry.size + count > EntryLimit) {
        Fail("entry '" + entry.name + "' would exceed 4 GiB; write it in smaller chunks");
    }
    entry.size += count;
    // zlib takes at most 4 GiB - 1 a call.
    while (count > 0) {
        const std::size_t now = count < DeflateWindowBytes ? count : DeflateWindowBytes;
        // The CRC covers the uncompressed bytes and carries on from chunk to chunk.
        entry.crc = static_cast<U32>(crc32(entry.crc, bytes, static_cast<uInt>(now)));
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(now);
        Deflate(Z_NO_FLUSH);
        bytes += now;
        count -= now;
    }
}

void ZipStreamWriter::EndEntry() {
    if (!entryOpen) return;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    Deflate(Z_FINISH);
    entryOpen = false;
    // Data that does not compress grows slightly when deflated, so an entry within the size limit
    // can still pass it here, and that shows only at the end.
    if (entries.back().compressedSize > EntryLimit) {
        Fail("entry '" + entries.back().name + "' deflated past 4 GiB; write smaller chunks");
    }
    PatchHeader(entries.back());
}

// CRC and sizes, at offset 14 of the local header.
void ZipStreamWriter::PatchHeader(const Entry& entry) {
    Record fields;
    fields.U32At(entry.crc).U32At(entry.compressedSize).U32At(entry.size);
    const U64 at = entry.headerOffset + 14;
    // This is the file position where the buffer begins. With offset 1,500,000 and 451,424 bytes
    // buffered it is 1,048,576, so fields at 1,100,014 lie at index 51,438 of the buffer.
    const U64 flushed = offset - output.size();
    if (at >= flushed) {
        std::memcpy(output.data() + (at - flushed), fields.Bytes().data(), fields.Bytes().size());
        return;
    }
    // If 5 of the 12 bytes are in the file and 7 in the buffer, flushing puts them all in the
    // file, where one write reaches them.
    if (at + fields.Bytes().size() > flushed) FlushOutput();  // the fields straddle the buffer
    // pwrite leaves the file position alone, so later flushes still append at the end.
    const ssize_t wrote =
        ::pwrite(fd, fields.Bytes().data(), fields.Bytes().size(), static_cast<off_t>(at));
    if (wrote != static_cast<ssize_t>(fields.Bytes().size())) {
        Fail(wrote < 0 ? std::strerror(errno) : "a short write");
    }
}

void ZipStreamWriter::WriteCentralDirectory() {
    const U64 directoryOffset = offset;
    for (const Entry& entry : entries) {
        // The largest 32-bit value is itself the mark for "see the extra field", so an offset
        // equal to it needs Zip64 too.
        const bool farOffset = entry.headerOffset >= Max32;
        Record record;
        record.U32At(CentralHeaderSignature).U16At(MadeOnUnix | VersionZip64);
        record.U16At(farOffset ? VersionZip64 : VersionDeflate).U16At(0).U16At(MethodDeflate);
        record.U16At(dosTime).U16At(dosDate).U32At(entry.crc);
        record.U32At(entry.compressedSize).U32At(entry.size);
        // The extra field takes 12 bytes: a 2-byte tag, a 2-byte length and the 8-byte offset.
        record.U16At(entry.name.size()).U16At(farOffset ? 12 : 0).U16At(0);
        record.U16At(0).U16At(0).U32At(RegularFileMode);
        record.U32At(farOffset ? Max32 : entry.headerOffset).Text(entry.name);
        // Zip64 extra field: only the offset, the one value that does not fit.
        if (farOffset) record.U16At(0x0001).U16At(8).U64At(entry.headerOffset);
        Emit(record.Bytes().data(), record.Bytes().size());
    }
    const U64 directorySize = offset - directoryOffset;
    const U64 count = entries.size();
    // 65,534 entries still fit the plain end record; 65,535 is the mark that sends a reader to the
    // Zip64 one.
    const bool zip64 = count >= Max16 || directoryOffset >= Max32 || directorySize >= Max32;
    if (zip64) {
        const U64 recordOffset = offset;
        Record end64;
        // 44 counts the bytes of this record after the size field itself: 2 + 2 + 4 + 4 and four
        // fields of 8. The locator that follows is not included.
        end64.U32At(Zip64EndSignature).U64At(44).U16At(MadeOnUnix | VersionZip64);
        end64.U16At(VersionZip64).U32At(0).U32At(0).U64At(count).U64At(count);
        end64.U64At(directorySize).U64At(directoryOffset);
        end64.U32At(Zip64LocatorSignature).U32At(0).U64At(recordOffset).U32At(1);
        Emit(end64.Bytes().data(), end64.Bytes().size());
    }
    Record end;
    end.U32At(EndSignature).U16At(0).U16At(0);
    end.U16At(zip64 ? Max16 : count).U16At(zip64 ? Max16 : count);
    end.U32At(zip64 ? Max32 : directorySize).U32At(zip64 ? Max32 : directoryOffset).U16At(0);
    Emit(end.Bytes().data(), end.Bytes().size());
}

void ZipStreamWriter::Finish() {
    EndEntry();
    WriteCentralDirectory();
    FlushOutput();
    // Closing can report a write error that came late, so its result counts. The descriptor is
    // cleared on failure too, which keeps the destructor from closing it twice.
    if (::close(fd) != 0) {
        fd = -1;
        Fail(std::strerror(errno));
    }
    fd = -1;
}

}  // namespace capture
