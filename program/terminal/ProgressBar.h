// A progress bar on standard error, drawn only when standard error is a
// terminal and the work has already taken half a second:
//
//   decoding [##########..............]  42%  252.0 s of 600 s  31.2 M samples/s  0:11 left
//
// When the length is not known (standard input) it counts instead:
//
//   decoding  252.0 s of signal  252000000 samples  31.2 M samples/s
//
// Output for standard output goes through Clear first when both are on a
// terminal, so that a row never lands on the bar's line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace app {

class ProgressBar {
public:
    // wanted: --no-progress not given. verb: what the work is ("decoding").
    ProgressBar(bool wanted, std::string verb);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar();

    // done of total samples at sampleRateHz; total 0 when the end is not
    // known. Draws at most ten times a second.
    void Update(std::uint64_t done, std::uint64_t total, std::uint32_t sampleRateHz);
    // Removes the bar so that what is written next starts on a clean line;
    // the next Update draws it again at once.
    void Clear();
    // Standard output shares the terminal: Clear before writing to it.
    bool SharesTerminal() const { return sharesTerminal; }

private:
    bool enabled;
    bool sharesTerminal;
    std::string verb;
    bool drawn = false;
    bool redrawNow = false;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
};

// The line the bar shows, for a given state; width is the terminal's.
std::string ProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                         std::uint32_t sampleRateHz, double elapsedSeconds, unsigned width);

}  // namespace app
