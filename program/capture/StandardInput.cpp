#include "capture/StandardInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/ReadStop.h"

namespace capture {
namespace {

// Bytes peeked and not yet handed out; standard input is read by one thread
// at a time (the peek, then one reader).
std::string kept;
std::size_t handedOut = 0;

}  // namespace

std::string_view PeekStandardInput(bool (*enough)(std::string_view start), std::size_t maxBytes) {
    // Each read takes what the pipe holds (as a reader's would), not just
    // what the look needs: the bytes handed out later are the same either way.
    std::vector<char> piece(64 * 1024);
    while (kept.size() < maxBytes && !enough(kept)) {
        WaitReadable(STDIN_FILENO, "standard input");  // an interrupt ends the wait
        const ssize_t got = ::read(STDIN_FILENO, piece.data(), piece.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw CaptureError(std::string("standard input: read failed: ") + std::strerror(errno));
        }
        kept.append(piece.data(), static_cast<std::size_t>(got));
    }
    return kept;
}

bool StandardInputHeld() {
    return handedOut < kept.size();
}

long ReadStandardInput(void* buffer, std::size_t size) {
    if (handedOut < kept.size()) {
        const std::size_t count = std::min(size, kept.size() - handedOut);
        std::memcpy(buffer, kept.data() + handedOut, count);
        handedOut += count;
        return static_cast<long>(count);
    }
    return ::read(STDIN_FILENO, buffer, size);
}

}  // namespace capture
