// The program running while a test talks to it: its standard input a pipe
// the test writes, its output read as it comes (from pipes, or from a
// pseudo-terminal), signals sent in the middle of the run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class LiveProgram {
public:
    enum class Stream { Pipe, Terminal };
    struct Wiring {
        Stream out = Stream::Pipe;
        Stream err = Stream::Pipe;
        unsigned terminalColumns = 100;
    };

    // setup runs in the child just before the program starts.
    LiveProgram(const std::vector<std::string>& args, Wiring wiring,
                const std::function<void()>& setup = {});
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;
    // Kills a program still running, so that a failed test never leaves one.
    ~LiveProgram();

    // False when the program no longer reads its input.
    bool Write(const std::string& bytes);
    void CloseInput();
    // Closes the test's end of the output pipe, as a reader that has seen enough.
    void CloseOutput();
    // Reads output until text shows up in out, err or the terminal; false
    // when the program ends or the deadline passes first.
    bool ReadUntil(const std::string& text,
                   std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Reads output until condition() holds; false when the program ends or
    // the deadline passes first. For events outside the output: a file that
    // appears, rows written to a file.
    bool ReadUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Waits, reading nothing, until the output pipe is full, so that the
    // program is blocked writing to it; false when it ends first.
    bool WaitUntilOutputBlocked(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Reads whatever comes within the time.
    void ReadFor(std::chrono::milliseconds time);
    void Signal(int signal);
    // True when the program has ended within the time, without reading its
    // output (a program blocked on a full pipe stays blocked).
    bool EndsWithin(std::chrono::milliseconds time);
    // Reads to the end of the output and waits: the exit status, 128 + n for
    // a program ended by signal n.
    int Finish();
    // After the end: the signal that ended the program, 0 when it exited
    // (with 130 after an interrupt it handled).
    int EndedBySignal() const { return endedBySignal; }

    pid_t Pid() const { return child; }
    const std::string& Out() const { return out; }
    const std::string& Err() const { return err; }
    const std::string& Terminal() const { return terminal; }

private:
    bool ReadSome(int timeoutMs);

    pid_t child = -1;
    int status = -1;
    int endedBySignal = 0;
    int inFd = -1;
    int outFd = -1;
    int errFd = -1;
    int terminalFd = -1;
    std::string out;
    std::string err;
    std::string terminal;
};

// What a terminal shows of bytes written to it: carriage return, erase to
// the end of the line (ESC [ K) and new line are followed; the lines ended so
// far, then the line the cursor is on.
std::vector<std::string> TerminalLines(const std::string& bytes);
