// A capture read by its reader beside plain scans of the same file: the scan
// reads it in 1 MiB pieces and finds every line end with memchr, which is the
// least any line-by-line reader does; the pass reads it and runs memchr over
// each piece once (for a byte it does not hold), which is what reading the
// bytes costs at all. All are given as samples of the capture a second; the
// reader's figure includes opening and the header.
//
//   TextReaderBench FILE FORMAT [REPEATS]      (FORMAT: vcd, csv, sr, raw)
// prints "reader 1.2e+09 samples/s, memchr scan 4e+09 samples/s (N lines),
// ratio 0.30; read-only pass 2e+10 samples/s, ratio 0.06".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Reads the capture's first channel to its end; returns its samples.
U64 ReadCapture(const char* path, const char* format) {
    auto reader = capture::OpenCaptureReader(path, format, 1);
    const U32 rate = reader->SampleRate() != 0 ? reader->SampleRate() : 1'000'000;
    auto capture = reader->Open(0, rate);
    reader->Stream();
    return capture->TotalSamples();
}

// Every line end found with memchr, or (not everyLine) one memchr a piece.
U64 ScanLines(const char* path, bool everyLine = true) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    static std::vector<char> buffer(1 << 20);
    U64 lines = 0;
    U64 count = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        const char* at = buffer.data();
        const char* end = at + got;
        if (!everyLine) {
            count += std::memchr(at, '\x01', static_cast<std::size_t>(got)) != nullptr;
            continue;
        }
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            ++lines;
            at = static_cast<const char*>(found) + 1;
        }
    }
    close(fd);
    return everyLine ? lines : count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: TextReaderBench FILE FORMAT [REPEATS]\n");
        return 1;
    }
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    double readerBest = 1e30;
    double scanBest = 1e30;
    double passBest = 1e30;
    U64 samples = 0;
    U64 lines = 0;
    try {
        for (int r = 0; r < repeats; ++r) {
            Clock::time_point start = Clock::now();
            samples = ReadCapture(argv[1], argv[2]);
            readerBest = std::min(readerBest, Seconds(start));
            start = Clock::now();
            lines = ScanLines(argv[1]);
            scanBest = std::min(scanBest, Seconds(start));
            start = Clock::now();
            ScanLines(argv[1], false);
            passBest = std::min(passBest, Seconds(start));
        }
    } catch (const capture::CaptureError& error) {
        std::fprintf(stderr, "TextReaderBench: %s\n", error.what());
        return 1;
    }
    const double readerRate = static_cast<double>(samples) / readerBest;
    const double scanRate = static_cast<double>(samples) / scanBest;
    const double passRate = static_cast<double>(samples) / passBest;
    std::printf(
        "reader %.3g samples/s, memchr scan %.3g samples/s (%llu lines), ratio %.2f; "
        "read-only pass %.3g samples/s, ratio %.2f\n",
        readerRate, scanRate, static_cast<unsigned long long>(lines), readerRate / scanRate,
        passRate, readerRate / passRate);
}
