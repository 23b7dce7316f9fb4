/*
 * Draws and erases a one-line progress report on standard error. Update drops calls that come too
 * early or too soon after the last drawing, then has ProgressLine build the text from the counts,
 * the elapsed time and the terminal's current width. Clear wipes the line and lets the next Update
 * skip the redraw interval. ProgressLine itself keeps no state and writes nothing, so the same
 * arguments give the same text.
 */
#include "terminal/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// Short work finishes before a bar would be worth drawing.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
constexpr auto RedrawEvery = std::chrono::milliseconds(100);
constexpr unsigned DefaultWidth = 80;
constexpr unsigned MaxBarWidth = 30;

unsigned TerminalWidth() {
    winsize size{};
    // Asked again at each drawing, so a resized window is followed; a failed call or a reported
    // width of 0 falls back to DefaultWidth.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return DefaultWidth;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 31.2 M samples/s, 850 k samples/s.
std::string RateText(double samplesPerSecond) {
    if (samplesPerSecond >= 1e9) return Format("%.1f G samples/s", samplesPerSecond / 1e9);
    if (samplesPerSecond >= 1e6) return Format("%.1f M samples/s", samplesPerSecond / 1e6);
    if (samplesPerSecond >= 1e3) return Format("%.0f k samples/s", samplesPerSecond / 1e3);
    return Format("%.0f samples/s", samplesPerSecond);
}

// m:ss, or h:mm:ss for long work.
std::string DurationText(double seconds) {
    // Rounding to whole seconds comes before the split, so 59.6 becomes 60 and prints as 1:00, not
    // 0:60.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// Seconds of signal: one decimal, none past 1000 s.
std::string SignalTime(std::uint64_t samples, std::uint32_t rate) {
    // A rate of 0 gives 0.0 s instead of a division by zero.
    const double seconds = rate ? static_cast<double>(samples) / rate : 0.0;
    return Format(seconds >= 1000 ? "%.0f s" : "%.1f s", seconds);
}

bool SameTerminal(int a, int b) {
    if (!isatty(a) || !isatty(b)) return false;
    const char* first = ttyname(a);
    // Copied before the second call, because ttyname may reuse the same static storage for its
    // result.
    const std::string name = first ? first : "";
    const char* second = ttyname(b);
    return second && name == second;
}

}  // namespace

std::string ProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                         std::uint32_t sampleRateHz, double elapsedSeconds, unsigned width) {
    const double rate = elapsedSeconds > 0 ? static_cast<double>(done) / elapsedSeconds : 0.0;
    if (total == 0) {
        return verb + "  " + SignalTime(done, sampleRateHz) + " of signal  " +
               std::to_string(done) + " samples  " + RateText(rate);
    }
    // Keeps part at 1 or less, so filled cannot exceed barWidth, and keeps the unsigned total -
    // done below from wrapping.
    done = std::min(done, total);
    const double part = static_cast<double>(done) / static_cast<double>(total);
    // Rounded down, since the format alone would round 99.9 up and show 100% before the end.
    std::string tail = Format("%3.0f%%", std::floor(part * 100)) + "  " +
                       SignalTime(done, sampleRateHz) + " of " + SignalTime(total, sampleRateHz) +
                       "  " + RateText(rate);
    // No estimate without a rate: 348000000 samples left at 31.2 M samples/s are 11.15 s, shown as
    // 0:11.
    if (rate > 0) tail += "  " + DurationText((total - done) / rate) + " left";
    // The bar takes what room the words leave, so that the line never wraps
    // (a wrapped line cannot be erased).
    const std::size_t words = verb.size() + 4 + tail.size();
    // Compared before subtracting, because the unsigned difference would wrap to a huge room when
    // the words do not fit.
    const std::size_t room = width > words + 1 ? width - words - 1 : 0;
    const std::size_t barWidth = std::min<std::size_t>(room, MaxBarWidth);
    // With fewer than ten cells the bar is dropped and the words are cut: a width of 40 keeps 39
    // bytes.
    if (barWidth < 10) return (verb + " " + tail).substr(0, width > 1 ? width - 1 : 0);
    // Truncated: 0.42 of 30 cells is 12.6, so 12 are filled.
    const std::size_t filled = static_cast<std::size_t>(part * static_cast<double>(barWidth));
    return verb + " [" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]  " +
           tail;
}

ProgressBar::ProgressBar(bool wanted, std::string verb)
    : enabled(wanted && isatty(STDERR_FILENO)),
      sharesTerminal(enabled && SameTerminal(STDOUT_FILENO, STDERR_FILENO)),
      verb(std::move(verb)),
      started(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    Clear();
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total, std::uint32_t sampleRateHz) {
    if (!enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // drawn is false before the first drawing and after Clear, so neither case waits for
    // RedrawEvery; the ShowAfter wait, counted from construction, still holds.
    if (now - started < ShowAfter || (drawn && !redrawNow && now - lastDrawn < RedrawEvery)) {
        return;
    }
    const double elapsed = std::chrono::duration<double>(now - started).count();
    const std::string line =
        ProgressLine(verb, done, total, sampleRateHz, elapsed, TerminalWidth());
    // Back to the line's start, the new text, then clear what an older,
    // longer text left.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    lastDrawn = now;
    drawn = true;
    redrawNow = false;
}

void ProgressBar::Clear() {
    // With no line on the screen nothing is sent, so repeated calls and the destructor's call
    // after one are harmless.
    if (drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn = false;
        redrawNow = true;
    }
}

}  // namespace app
