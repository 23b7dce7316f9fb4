/*
 * The constructor starts the child on pipes or a pseudo-terminal, and all reading then goes
 * through ReadSome(), which appends to out, err and terminal. Output is drained only inside the
 * reading calls, so a child that writes a lot blocks between them. A descriptor of -1 is closed or
 * was never opened, and status stays below 0 until EndsWithin() has reaped the child; the other
 * methods rely on both.
 */
#include "support/LiveProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "support/ProgramStart.h"

namespace {

void Pipe(int fds[2]) {
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
}

// A pseudo-terminal of the given width: the master end for the test, the
// path of the slave for the child.
int OpenTerminal(std::string& slavePath, unsigned columns) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    slavePath = ptsname(master);
    winsize size{};
    size.ws_row = 40;
    size.ws_col = static_cast<unsigned short>(columns);
    // Set before the child is started, so the program finds this width when it first asks.
    ioctl(master, TIOCSWINSZ, &size);
    return master;
}

}  // namespace

LiveProgram::LiveProgram(const std::vector<std::string>& args, Wiring wiring,
                         const std::function<void()>& setup) {
    int in[2];
    // An output that is not piped keeps -1, which passes into outFd or errFd and makes ReadSome()
    // skip it.
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    Pipe(in);
    if (wiring.out == Stream::Pipe) Pipe(outPipe);
    if (wiring.err == Stream::Pipe) Pipe(errPipe);
    std::string slavePath;
    if (wiring.out == Stream::Terminal || wiring.err == Stream::Terminal) {
        terminalFd = OpenTerminal(slavePath, wiring.terminalColumns);
    }
    // Writing to a pipe without a reader would otherwise kill the test process; with the signal
    // ignored, write() fails and Write() returns false.
    signal(SIGPIPE, SIG_IGN);
    ChildStart start;
    start.argv = ProgramArgv(args);
    start.in = in[0];
    start.out = wiring.out == Stream::Pipe ? outPipe[1] : UseTerminal;
    start.err = wiring.err == Stream::Pipe ? errPipe[1] : UseTerminal;
    start.terminalPath = slavePath;
    start.newSession = true;
    start.setup = setup;
    child = StartChild(start);
    // The child's ends are closed here once it has been started. While the test held a write end,
    // reading that output would never reach its end, and while it held in[0], Write() would not
    // notice that the program has gone.
    close(in[0]);
    inFd = in[1];
    if (outPipe[1] >= 0) close(outPipe[1]);
    if (errPipe[1] >= 0) close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
}

LiveProgram::~LiveProgram() {
    // Once the child is reaped its process id may belong to another process, so only an unreaped
    // one is killed.
    if (status < 0 && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (int fd : {inFd, outFd, errFd, terminalFd}) {
        if (fd >= 0) close(fd);
    }
}

bool LiveProgram::Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write() may take only part of the bytes, so the loop goes on from done.
        const ssize_t wrote = write(inFd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) return false;  // the program has stopped reading
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void LiveProgram::CloseOutput() {
    if (outFd >= 0) close(outFd);
    // The -1 takes the pipe out of later polls and keeps the destructor from closing a descriptor
    // number that may be in use again. Text already read stays in out.
    outFd = -1;
}

void LiveProgram::CloseInput() {
    if (inFd >= 0) close(inFd);
    inFd = -1;
}

// One poll over the open outputs; false when all of them have ended.
bool LiveProgram::ReadSome(int timeoutMs) {
    struct Source {
        // Points at the member itself, so that an end found below can set it to -1.
        int* fd;
        std::string* text;
    };
    Source sources[] = {{&outFd, &out}, {&errFd, &err}, {&terminalFd, &terminal}};
    pollfd watch[3];
    Source* of[3];
    int count = 0;
    for (Source& source : sources) {
        if (*source.fd < 0) continue;
        watch[count] = {*source.fd, POLLIN, 0};
        // Closed outputs are left out, so an index in watch differs from one in sources; with only
        // the terminal open, of[0] is the terminal.
        of[count++] = &source;
    }
    if (count == 0) return false;
    // A time-out also returns true: the outputs are still open, there was just nothing to read.
    if (poll(watch, static_cast<nfds_t>(count), timeoutMs) <= 0) return true;
    for (int i = 0; i < count; ++i) {
        // Any event counts, not just POLLIN, because a hang-up can be reported alone and only the
        // read below then finds the end.
        if (watch[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = read(watch[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            of[i]->text->append(buffer, static_cast<std::size_t>(got));
        } else {
            // End of a pipe, or EIO from a terminal whose last user has gone.
            close(*of[i]->fd);
            *of[i]->fd = -1;
        }
    }
    return true;
}

bool LiveProgram::ReadUntil(const std::string& text, std::chrono::milliseconds deadline) {
    return ReadUntil(
        [&] {
            // Searches everything read so far, so text from an earlier call matches at once and
            // text split over two reads is still found.
            return out.find(text) != std::string::npos || err.find(text) != std::string::npos ||
                   terminal.find(text) != std::string::npos;
        },
        deadline);
}

bool LiveProgram::ReadUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        // The end of the program is checked only after every output has ended, so its last output
        // is read before giving up. The condition is tested once more for what came in with it.
        if (!ReadSome(10) && EndsWithin(std::chrono::milliseconds(0))) return condition();
    }
    return true;
}

bool LiveProgram::WaitUntilOutputBlocked(std::chrono::milliseconds deadline) {
    const int capacity = fcntl(outFd, F_GETPIPE_SZ);
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int waiting = 0;
        ioctl(outFd, FIONREAD, &waiting);
        // Writes of up to PIPE_BUF bytes wait for room for all of them.
        if (capacity > 0 && waiting > capacity - PIPE_BUF) return true;
        if (EndsWithin(std::chrono::milliseconds(0)) ||
            std::chrono::steady_clock::now() > end) {
            return false;
        }
        usleep(1000);
    }
}

void LiveProgram::ReadFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end && ReadSome(20)) {
    }
}

void LiveProgram::Signal(int signalNumber) {
    kill(child, signalNumber);
}

bool LiveProgram::EndsWithin(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    // A child can be reaped only once, so later calls answer from status. waitpid() comes before
    // the time check, so a time of 0 still looks once.
    while (status < 0) {
        int raw = 0;
        if (waitpid(child, &raw, WNOHANG) == child) {
            status = ShellStatus(raw);
            // Kept apart from status, where death by signal 2 and an exit with 130 look the same.
            endedBySignal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            break;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        usleep(10000);
    }
    return true;
}

int LiveProgram::Finish() {
    // A program that reads its input to the end would otherwise never finish.
    CloseInput();
    // Read while waiting: a program blocked on a full pipe ends only then.
    while (!EndsWithin(std::chrono::milliseconds(0))) {
        ReadSome(20);
    }
    // What is left in the pipes and the terminal, up to their end (a
    // terminal whose program has gone reads as ended once drained).
    while (ReadSome(20)) {
    }
    return status;
}

// Characters overwrite from the cursor on, as on a screen: "abcde", a carriage return and "xy"
// show "xycde", and an erase then leaves "xy". The last line is added even when empty, so the
// result has at least one line.
std::vector<std::string> TerminalLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            cursor = 0;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
            cursor = 0;
        } else if (c == '\033' && bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(std::min(line.size(), cursor));
            // Together with the loop's own step this passes all three bytes of the sequence;
            // otherwise "[K" would appear as text.
            i += 2;
        } else {
            if (cursor < line.size()) {
                line[cursor] = c;
            } else {
                line.resize(cursor);
                line.push_back(c);
            }
            ++cursor;
        }
    }
    lines.push_back(line);
    return lines;
}
