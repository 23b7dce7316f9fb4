/*
 * Redraws a single line on standard error, either a bar or a running sample count, and wipes it
 * again. The drawn flag links the two steps: Clear acts only when something is on screen, so the
 * destructor can call it again without effect.
 */
#include "app/ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace app {

namespace {
// Short work finishes before a bar would be worth drawing.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(100);
constexpr int BarWidth = 40;
}  // namespace

ProgressBar::ProgressBar(bool wanted)
    : enabled(wanted && isatty(STDERR_FILENO)), started(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    Clear();
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
    if (!enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The redraw limit counts only while a line is showing, so the first draw after Clear need not
    // wait for it.
    if (now - started < ShowAfter || (drawn && now - lastDrawn < RedrawEvery)) {
        return;
    }
    lastDrawn = now;
    drawn = true;
    if (total == 0) {
        std::fprintf(stderr, "\r  decoding: %llu samples", static_cast<unsigned long long>(done));
    } else {
        const double part = done >= total ? 1.0 : static_cast<double>(done) / total;
        const int filled = static_cast<int>(part * BarWidth);
        // The precision cuts the literal and the width pads it: at part 0.5, filled is 20, giving
        // 20 marks, 20 blanks and 50%. The literal must be at least BarWidth long.
        std::fprintf(stderr, "\r  [%-*.*s] %3d%%", BarWidth, filled,
                     "########################################", static_cast<int>(part * 100));
    }
    std::fflush(stderr);
}

void ProgressBar::Clear() {
    if (drawn) {
        // Sixty blanks cover the longest line, the 49 columns of the full bar.
        std::fprintf(stderr, "\r%-60s\r", "");
        std::fflush(stderr);
        drawn = false;
    }
}

}  // namespace app
