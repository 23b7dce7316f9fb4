// Standard output written with checked writes. While a StandardOutput lives,
// std::cout goes through a buffer of its own that remembers why a write
// failed, so the program can say so instead of running on into nothing:
//
//   a closed pipe (EPIPE, when SIGPIPE is ignored): the program ends at once
//   and quietly, with the status a shell shows for a pipe closed early (141);
//   any other failure (a full disk, /dev/full): one line,
//   "railsnoop: cannot write standard output: <reason>", and status 2.
//
// Check() flushes and looks; a run calls it after each batch of output, and
// the program once at the end.
#pragma once

#include <memory>
#include <streambuf>

namespace app {

// Exit status of a program whose standard output was closed under it.
inline constexpr int ClosedPipeStatus = 128 + 13;

class StandardOutput {
public:
    StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    ~StandardOutput();

    // Flushes std::cout; after a failed write it ends the program as above.
    // Nothing else is written or waited for: the reader of the input may be
    // blocked on a pipe that never ends.
    static void Check();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer;
    std::streambuf* previous = nullptr;
    static Buffer* active;
};

// While another thread writes standard output, a run's thread must leave it
// alone: std::cerr, tied to std::cout, flushes it before every message. While
// one of these lives (several runs at once may each hold one), std::cerr is
// not tied; the writing thread flushes standard output after its batches.
class StandardErrorUntied {
public:
    explicit StandardErrorUntied(bool wanted);
    ~StandardErrorUntied();
    StandardErrorUntied(const StandardErrorUntied&) = delete;
    StandardErrorUntied& operator=(const StandardErrorUntied&) = delete;

private:
    bool held;
};

}  // namespace app
