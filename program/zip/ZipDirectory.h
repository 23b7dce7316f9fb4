// Where the entries of a zip archive lie, read from its central directory
// and checked against its local headers, or, for an archive cut short before
// its directory, found from the local headers alone.
//
// The checks keep hostile archives from making a reader do unbounded work:
// entries that overlap each other or the directory (one compressed stream
// read thousands of times), two entries of one name, sizes that deflate
// cannot produce from the bytes stored.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "capture/RandomAccessFile.h"

namespace capture {

struct ZipEntry {
    std::string name;
    U16 method = 0;  // 0 stored, 8 deflated
    U16 flags = 0;
    U32 crc = 0;
    U64 compressedSize = 0;
    U64 size = 0;
    U64 headerOffset = 0;  // of the local header
    U64 dataOffset = 0;    // of the stored or compressed bytes
};

// The reason an archive cannot be used, without the file's name.
class ZipLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr U16 ZipStored = 0;
inline constexpr U16 ZipDeflated = 8;

// The entries in directory order (libzip's index order). Throws
// ZipLayoutError for a directory that cannot be read or fails a check.
std::vector<ZipEntry> ReadZipDirectory(const RandomAccessFile& file);

// Whether the first bytes of a file can open a zip archive that is read
// here: a local header (LocalHeaderBytes of it) of an entry with a name,
// stored or deflated, not encrypted. For a pipe, checked before it is copied.
bool FitsZipLocalHeader(std::string_view head);

// Bytes after the end record and its comment when every one of them is zero
// (padding, as a copy to a block device or an archiver's alignment leaves);
// 0 when there are none, or when any is not zero. Throws ZipLayoutError
// when there is no end record.
U64 ZipPaddingBytes(const RandomAccessFile& file);

// An archive read from its local headers, in file order. The last entry may
// be cut short by the end of the file (its dataOffset + compressedSize lies
// beyond it); stopReason says where and why the scan stopped.
struct LocalZipEntries {
    std::vector<ZipEntry> entries;
    std::string stopReason;
};
LocalZipEntries ScanZipLocalHeaders(const RandomAccessFile& file);

// The file starts with a local header.
bool StartsAsZip(const RandomAccessFile& file);

}  // namespace capture
