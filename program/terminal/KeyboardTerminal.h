// The controlling terminal for a full-screen view: its size, the alternate
// screen (left as it was found), and single keys read without waiting for a
// line end and without echo. Ctrl-C still sends its signal. Keys come from
// /dev/tty, so standard input may be a pipe carrying the capture.
#pragma once

#include <termios.h>

#include <string>

namespace app {

class KeyboardTerminal {
public:
    KeyboardTerminal();
    KeyboardTerminal(const KeyboardTerminal&) = delete;
    KeyboardTerminal& operator=(const KeyboardTerminal&) = delete;
    // Leaves the alternate screen and gives the keys back as they were.
    ~KeyboardTerminal();

    bool HasKeys() const { return keysFd >= 0; }
    // Waits up to timeoutMs for a key; 0 when none came.
    char NextKey(int timeoutMs);
    unsigned Rows() const;
    unsigned Columns() const;

    // The alternate screen: what was on the terminal before comes back on Leave.
    void Enter();
    void Leave();
    // Writes bytes to standard output at once.
    static void Write(const std::string& bytes);

private:
    int keysFd = -1;
    bool modeChanged = false;
    termios saved{};
    bool entered = false;
};

}  // namespace app
