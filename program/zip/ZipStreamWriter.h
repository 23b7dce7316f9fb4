// Writes a zip archive front to back in one pass: each entry is deflated as
// its bytes arrive, its local header completed in place once it ends, and
// the central directory written at the end. Memory holds one output buffer
// and a small record of each entry, never an entry's data; time is linear in
// the bytes written. Zip64 records are added only when the archive needs
// them (more than 65534 entries, or offsets past 4 GiB).
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class ZipStreamWriter {
public:
    // Creates (truncates) path; throws CaptureError if it cannot.
    explicit ZipStreamWriter(const std::string& path);
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;
    // Closes the file; an archive not finished is left incomplete (the owner
    // removes it).
    ~ZipStreamWriter();

    // Starts a deflated entry (level 1 to 9); ends any entry still open.
    void BeginEntry(const std::string& name, int level);
    void Write(const U8* bytes, std::size_t count);
    void EndEntry();
    // Ends the last entry and writes the central directory.
    void Finish();

    // Each entry's uncompressed size must stay below this (4 GiB): the local
    // header has room for no more without Zip64 in it.
    static constexpr U64 EntryLimit = 0xFFFFFFFFull;

private:
    struct Entry {
        std::string name;
        U64 headerOffset;
        U32 crc;
        U64 compressedSize;
        U64 size;
    };

    void Deflate(int flush);
    void Emit(const void* bytes, std::size_t count);
    void FlushOutput();
    void PatchHeader(const Entry& entry);
    void WriteCentralDirectory();
    [[noreturn]] void Fail(const std::string& what);

    std::string path;
    int fd = -1;
    std::vector<U8> output;  // bytes not yet written to the file
    U64 offset = 0;          // bytes of the archive so far, written or buffered
    std::vector<Entry> entries;
    bool entryOpen = false;
    bool streamReady = false;
    z_stream stream{};
    std::vector<U8> deflated;  // deflate's output window
    U16 dosTime = 0;
    U16 dosDate = 0;
};

}  // namespace capture
