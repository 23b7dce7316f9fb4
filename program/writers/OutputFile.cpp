/*
 * Wraps one C stream and turns failed opens, writes and closes into exceptions. ownsFile is set
 * only for a file opened here, so standard output is flushed but not closed. The destructor drops
 * errors, so a caller must use Close to learn whether the last buffered bytes were written.
 */
#include "writers/OutputFile.h"

#include <cerrno>
#include <cstring>

#include "capture/CaptureError.h"

namespace capture {

OutputFile::OutputFile(const std::string& path) : name(path == "-" ? "standard output" : path) {
    if (path == "-") {
        file = stdout;
        return;
    }
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw CaptureError(path + ": cannot write: " + std::strerror(errno) +
                           "; check the folder exists and you may write there");
    }
    ownsFile = true;
}

OutputFile::~OutputFile() {
    if (ownsFile && file) std::fclose(file);
}

void OutputFile::Write(const void* bytes, std::size_t count) {
    if (count > 0 && std::fwrite(bytes, 1, count, file) != count) {
        throw CaptureError(name + ": write failed: " + std::strerror(errno) +
                           "; free some space or write elsewhere");
    }
}

void OutputFile::Close() {
    const bool flushed = std::fflush(file) == 0;
    const int error = errno;
    bool closed = true;
    if (ownsFile) {
        closed = std::fclose(file) == 0;
        // Keeps the destructor from closing the stream a second time.
        file = nullptr;
    }
    if (!flushed || !closed) {
        throw CaptureError(name + ": write failed: " + std::strerror(error) +
                           "; free some space or write elsewhere");
    }
}

}  // namespace capture
