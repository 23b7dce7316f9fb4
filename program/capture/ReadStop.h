// A way out of a read that waits for input that does not come (a pipe or a
// terminal whose writer is silent): once reads are stopped, a read of such an
// input that waits, or starts, ends with ReadStopped instead of data. Plain
// files never wait, so their reads are left alone.
#pragma once

#include <stdexcept>
#include <string>

namespace capture {

// Not a CaptureError: the input is not at fault, the user asked to stop.
class ReadStopped : public std::runtime_error {
public:
    explicit ReadStopped(const std::string& name)
        : std::runtime_error(name + ": reading stopped by an interrupt") {}
};

// Makes what StopReads needs (once per process; safe to call again); clears
// an earlier stop.
void PrepareReadStop();
// Async-signal-safe: wakes every read waiting in WaitReadable.
void StopReads();
bool ReadsStopped();

// Waits until fd can be read without blocking (data, its end or an error);
// throws ReadStopped, naming the input as name, when reads are stopped and
// nothing is there to read.
void WaitReadable(int fd, const std::string& name);
// fd can be read now without waiting (data, its end or an error).
bool Readable(int fd);

}  // namespace capture
