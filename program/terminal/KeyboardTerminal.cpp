/*
 * Draws on standard output and reads single keys from the controlling terminal, whose mode is
 * changed for the object's lifetime. Enter and Leave switch the alternate screen and may be
 * repeated; the destructor undoes both changes.
 */
#include "terminal/KeyboardTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace app {

KeyboardTerminal::KeyboardTerminal() {
    // Opened apart from standard input, so keys still arrive when that carries a capture.
    keysFd = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (keysFd < 0) return;
    if (::tcgetattr(keysFd, &saved) == 0) {
        termios raw = saved;
        // Keys come without Enter and are not echoed. ISIG is left alone, so Ctrl-C can still
        // raise its signal.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        modeChanged = ::tcsetattr(keysFd, TCSANOW, &raw) == 0;
    }
}

KeyboardTerminal::~KeyboardTerminal() {
    Leave();
    // Only a mode that was really changed is restored, and before the descriptor is closed.
    if (modeChanged) ::tcsetattr(keysFd, TCSANOW, &saved);
    if (keysFd >= 0) ::close(keysFd);
}

char KeyboardTerminal::NextKey(int timeoutMs) {
    // With no terminal, a poll on nothing still waits out the timeout, so a caller's loop does not
    // spin.
    if (keysFd < 0) {
        ::poll(nullptr, 0, timeoutMs);
        return 0;
    }
    pollfd wait{keysFd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) <= 0) return 0;
    char key = 0;
    return ::read(keysFd, &key, 1) == 1 ? key : 0;
}

unsigned KeyboardTerminal::Rows() const {
    winsize size{};
    // A failed query or a size of zero falls back to 24 rows.
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row ? size.ws_row : 24;
}

unsigned KeyboardTerminal::Columns() const {
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col ? size.ws_col : 80;
}

void KeyboardTerminal::Enter() {
    if (entered) return;
    Write("\x1b[?1049h\x1b[?25l");  // alternate screen, cursor hidden
    entered = true;
}

void KeyboardTerminal::Leave() {
    if (!entered) return;
    Write("\x1b[?25h\x1b[?1049l");
    entered = false;
}

// Loops because write may take only part of the bytes: the rest is sent from where it stopped.
void KeyboardTerminal::Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;  // a terminal gone: nothing to draw on
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace app
