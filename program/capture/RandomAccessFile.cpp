/*
 * Ends up with one descriptor that pread can read at any offset, whatever the input was. A plain
 * file's descriptor is used directly, while other input is copied during construction, which
 * therefore waits for the writer to finish unless the head test ends the copy early. Afterwards fd
 * and size stay as they are, and ReadAt works from them without moving a file position. Failures
 * come out as CaptureError, a stop while waiting for input as ReadStopped.
 */
#include "capture/RandomAccessFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/ReadStop.h"
#include "capture/StandardInput.h"

namespace capture {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

RandomAccessFile::RandomAccessFile(const std::string& path, StreamHead head)
    : name(path == "-" ? "standard input" : path) {
    const int opened = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        throw CaptureError(path + ": cannot open: " + std::strerror(errno) +
                           "; check the name and that you may read it");
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (opened != STDIN_FILENO) ::close(opened);
        throw CaptureError(name + ": is a folder, not a capture; name a capture file in it");
    }
    if (S_ISREG(info.st_mode)) {
        // Standard input redirected from a plain file is duplicated, so the destructor can close
        // fd without closing the process's own standard input. The duplicate shares its file
        // position, which does not matter because pread is given the offset.
        fd = opened == STDIN_FILENO ? ::fcntl(opened, F_DUPFD_CLOEXEC, 0) : opened;
        size = static_cast<U64>(info.st_size);
        return;
    }
    // The catch takes ReadStopped as well as CaptureError, so a source opened here is closed on
    // either way out; standard input stays open.
    try {
        CopyToTemporary(opened, head);
    } catch (...) {
        if (opened != STDIN_FILENO) ::close(opened);
        throw;
    }
    if (opened != STDIN_FILENO) ::close(opened);
}

RandomAccessFile::~RandomAccessFile() {
    if (fd >= 0) ::close(fd);
}

void RandomAccessFile::CopyToTemporary(int source, const StreamHead& head) {
    const std::string folder = TemporaryFolder();
    // O_TMPFILE takes a folder instead of a file name and needs a file system that supports it.
    // The copy is written through this descriptor and later read back through it, hence O_RDWR.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw CaptureError(name + ": cannot keep a copy of it in " + folder + ": " +
                           std::strerror(errno) +
                           "; a session read from a pipe needs room there (set TMPDIR), or "
                           "give the file's name");
    }
    std::vector<char> piece(256 * 1024);
    std::string firstBytes;
    for (;;) {
        // Standard input hands out the bytes a look at its format took first,
        // which are there without waiting.
        const bool standardInput = source == STDIN_FILENO;
        if (!(standardInput && StandardInputHeld())) WaitReadable(source, name);
        const ssize_t got = standardInput ? ReadStandardInput(piece.data(), piece.size())
                                          : ::read(source, piece.data(), piece.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw CaptureError(name + ": read failed at byte " + std::to_string(size) + ": " +
                               std::strerror(errno));
        }
        // A write may take less than asked: if 100000 of 262144 bytes go out, the next round
        // starts at 100000 with 162144 left. A write of 0 counts as a failure, so the loop cannot
        // spin.
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote =
                ::write(fd, piece.data() + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                throw CaptureError(name + ": cannot keep a copy of it in " + folder + ": " +
                                   std::strerror(errno) + "; free some space there or set TMPDIR");
            }
            done += wrote;
        }
        const U64 from = size;
        size += static_cast<U64>(got);
        // Collects exactly head.bytes bytes across pieces. With 4 wanted and pieces of 3 and 10
        // bytes, the first gives 3, the second min(4 - 3, 10) = 1, and fits is asked once; later
        // pieces start past the head. A default head has no fits, so everything is copied.
        if (from < head.bytes && head.fits) {
            const std::size_t count = std::min(head.bytes - static_cast<std::size_t>(from),
                                               static_cast<std::size_t>(got));
            firstBytes.append(piece.data(), count);
            // Not the kind of file wanted: what came is enough for the reader to say so.
            if (firstBytes.size() == head.bytes && !head.fits(firstBytes)) break;
        }
    }
}

std::size_t RandomAccessFile::ReadAt(U64 offset, void* buffer, std::size_t count) const {
    std::size_t done = 0;
    // pread may return less than asked before the end, so only a result of 0 ends the loop early.
    while (done < count) {
        const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw CaptureError(name + ": read failed at byte " + std::to_string(offset + done) +
                               ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace capture
