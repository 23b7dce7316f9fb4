// A progress bar on standard error, drawn only when standard error is a
// terminal and the work has already taken a while.
#pragma once

#include <chrono>
#include <cstdint>

namespace app {

class ProgressBar {
public:
    explicit ProgressBar(bool wanted);
    ~ProgressBar();

    // done of total samples; total 0 when the end is not known yet (a stream).
    void Update(std::uint64_t done, std::uint64_t total);
    // Removes the bar so that later messages start on a clean line.
    void Clear();

private:
    bool enabled;
    bool drawn = false;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
};

}  // namespace app
