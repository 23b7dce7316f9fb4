/*
 * Puts a buffer under std::cout that writes straight to the standard output descriptor and
 * remembers the first error. The constructor swaps it in, the destructor flushes and puts the
 * earlier one back, and Check in between flushes and ends the process if an error was remembered.
 * Separately, counted holders keep std::cerr untied from std::cout until the last of them goes.
 */
#include "terminal/StandardOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <iostream>
#include <string>
#include <vector>

#include "commands/UserError.h"

namespace app {

class StandardOutput::Buffer : public std::streambuf {
public:
    Buffer() : bytes(64 * 1024) { setp(bytes.data(), bytes.data() + bytes.size()); }

    // errno of the first write that failed, 0 while all went out.
    int Error() const { return error; }

protected:
    // Called when the buffer is full; c may be eof, which asks for a drain without a character to
    // store, and not_eof then still reports success.
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (count < epptr() - pptr()) {
            std::memcpy(pptr(), text, static_cast<std::size_t>(count));
            pbump(static_cast<int>(count));
            return count;
        }
        // Buffered bytes go out first to keep the order, then the long text is written directly
        // without being copied.
        if (!Drain() || !WriteAll(text, static_cast<std::size_t>(count))) return 0;
        return count;
    }

    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        // Emptied even after a failed write: those bytes are dropped, not tried again.
        setp(bytes.data(), bytes.data() + bytes.size());
        return written;
    }

    bool WriteAll(const char* text, std::size_t count) {
        // After the first failure nothing more is written, so its errno stays the one reported.
        if (error != 0) return false;
        while (count > 0) {
            // write may take only part: if 60 of 100 bytes go out, the next turn offers the
            // remaining 40.
            const ssize_t wrote = ::write(STDOUT_FILENO, text, count);
            if (wrote > 0) {
                text += wrote;
                count -= static_cast<std::size_t>(wrote);
                continue;
            }
            if (wrote < 0 && errno == EINTR) continue;
            // A non-blocking descriptor that is full is waited on, without a time limit, rather
            // than retried in a busy loop.
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd ready{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            error = wrote < 0 ? errno : EIO;
            return false;
        }
        return true;
    }

    std::vector<char> bytes;
    int error = 0;
};

// Lets the static Check find the buffer; it holds one pointer, so only one StandardOutput should
// live at a time.
StandardOutput::Buffer* StandardOutput::active = nullptr;

namespace {

std::mutex untying;
int untiedHolders = 0;
std::ostream* tiedBefore = nullptr;

}  // namespace

StandardErrorUntied::StandardErrorUntied(bool wanted) : held(wanted) {
    if (!held) return;
    std::lock_guard<std::mutex> lock(untying);
    // Only the first holder saves the tie; a later one would save the null already set.
    if (untiedHolders++ == 0) tiedBefore = std::cerr.tie(nullptr);
}

StandardErrorUntied::~StandardErrorUntied() {
    if (!held) return;
    std::lock_guard<std::mutex> lock(untying);
    if (--untiedHolders == 0) std::cerr.tie(tiedBefore);
}

StandardOutput::StandardOutput() : buffer(std::make_unique<Buffer>()) {
    previous = std::cout.rdbuf(buffer.get());
    active = buffer.get();
}

StandardOutput::~StandardOutput() {
    // Flushed while std::cout still uses this buffer, then detached before the buffer is
    // destroyed.
    std::cout.flush();
    std::cout.rdbuf(previous);
    active = nullptr;
}

void StandardOutput::Check() {
    // Runs of several captures at once each check after their batches.
    static std::mutex checking;
    std::lock_guard<std::mutex> lock(checking);
    // Flushed before looking, since a failure may only show once the waiting bytes are written.
    std::cout.flush();
    if (!active || active->Error() == 0) return;
    if (active->Error() == EPIPE) std::_Exit(ClosedPipeStatus);
    const std::string line = std::string("railsnoop: cannot write standard output: ") +
                             std::strerror(active->Error()) + "\n";
    std::cerr << line << std::flush;
    std::_Exit(BadInputStatus);
}

}  // namespace app
