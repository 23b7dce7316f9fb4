// A file or standard input ("-") read in pieces with read(2): no seeking, so
// pipes work, and nothing but the caller's buffer holds the data.
#pragma once

#include <cstddef>
#include <string>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class InputFile {
public:
    // Throws CaptureError naming the path when it cannot be opened.
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // "standard input" for "-", else the path.
    const std::string& Name() const { return name; }
    // Up to size bytes; 0 at the end. Throws CaptureError on a read error.
    std::size_t Read(U8* buffer, std::size_t size);
    // Bytes read so far, for messages that give an offset.
    U64 Offset() const { return offset; }

private:
    std::string name;
    int fd = -1;
    bool ownsFd = false;
    U64 offset = 0;
};

}  // namespace capture
