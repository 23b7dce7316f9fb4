#include "capture/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/CaptureError.h"
#include "capture/ReadStop.h"
#include "capture/StandardInput.h"

namespace capture {

InputFile::InputFile(const std::string& path) : name(path == "-" ? "standard input" : path) {
    if (path == "-") {
        fd = STDIN_FILENO;
        struct stat info {};
        waits = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
        return;
    }
    // A FIFO would wait in open() for its writer, where no signal is heard:
    // opened without waiting, its first read waits instead (WaitReadable).
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw CaptureError(path + ": cannot open: " + std::strerror(errno) +
                           "; check the name and that you may read it");
    }
    ownsFd = true;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw CaptureError(path + ": is a folder, not a capture; name a capture file in it");
    }
    if (S_ISREG(info.st_mode)) size = static_cast<U64>(info.st_size);
    waits = !S_ISREG(info.st_mode);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    if (ownsFd) ::close(fd);
}

std::size_t InputFile::Read(U8* buffer, std::size_t size) {
    for (;;) {
        // Standard input hands out the bytes a look at its format took first,
        // which are there without waiting.
        const bool standardInput = fd == STDIN_FILENO;
        if (waits && !(standardInput && StandardInputHeld())) {
            if (beforeWait && !Readable(fd)) beforeWait();
            WaitReadable(fd, name);
        }
        const ssize_t got = standardInput ? ReadStandardInput(buffer, size) : ::read(fd, buffer, size);
        if (got >= 0) {
            offset.fetch_add(static_cast<U64>(got), std::memory_order_relaxed);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw CaptureError(name + ": read failed at byte " + std::to_string(Offset()) + ": " +
                               std::strerror(errno) + "; the data up to there was decoded");
        }
    }
}

}  // namespace capture
