// A capture file read at any offset (pread), for formats read from their end
// such as a zip archive. Standard input ("-") and pipes cannot seek: their
// bytes are first copied to an unnamed temporary file, which vanishes when
// this closes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

// What the first bytes of a pipe must be for the rest to be worth copying:
// the first `bytes` of it, judged by `fits` once they have come (or once the
// pipe ends before them).
struct StreamHead {
    std::size_t bytes = 0;
    std::function<bool(std::string_view)> fits;
};

class RandomAccessFile {
public:
    // Throws CaptureError naming the file when it cannot be opened or copied.
    // A pipe whose head does not fit is copied no further than it: it is not
    // the kind of file wanted, and may not end.
    explicit RandomAccessFile(const std::string& path, StreamHead head = {});
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile();

    // "standard input" for "-", else the path.
    const std::string& Name() const { return name; }
    U64 Size() const { return size; }
    int Descriptor() const { return fd; }
    // Up to count bytes from offset; fewer only at the end of the file.
    // Throws CaptureError on a read error.
    std::size_t ReadAt(U64 offset, void* buffer, std::size_t count) const;

private:
    void CopyToTemporary(int source, const StreamHead& head);

    std::string name;
    int fd = -1;
    U64 size = 0;
};

}  // namespace capture
