// A file or standard input ("-") read in pieces with read(2): no seeking, so
// pipes work, and nothing but the caller's buffer holds the data.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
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
    // Up to size bytes; 0 at the end. Throws CaptureError on a read error,
    // and ReadStopped when reads are stopped while a pipe keeps it waiting.
    std::size_t Read(U8* buffer, std::size_t size);
    // Bytes read so far, for messages that give an offset and for progress
    // (safe from any thread).
    U64 Offset() const { return offset.load(std::memory_order_relaxed); }
    // The file's size in bytes; 0 for standard input or anything not a plain file.
    U64 Size() const { return size; }
    // Called by a read that is about to wait for input (a pipe whose writer
    // is quiet), on the reading thread: what the reader holds back in
    // batches goes on now, not after the pause.
    void SetBeforeWait(std::function<void()> hook) { beforeWait = std::move(hook); }

private:
    std::string name;
    int fd = -1;
    bool ownsFd = false;
    bool waits = false;  // not a plain file: a read may wait for data
    std::atomic<U64> offset{0};
    U64 size = 0;
    std::function<void()> beforeWait;
};

}  // namespace capture
