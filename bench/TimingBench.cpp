// Throughput of the timing measurement's per-edge path (edges per second)
// beside the floor of a bare loop over the same edges that only forms each
// width and compares it to one limit, and of the glitch filter of
// --ignore-pulses. Prints the rates and their ratios.
//
//   build-*/bin/TimingBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "timing/GlitchFilter.h"
#include "timing/TimingAnalyzer.h"

namespace {

constexpr std::uint32_t RateHz = 1'000'000;
constexpr int Packets = 40'000;

void AppendBit(std::vector<std::uint64_t>& edges, bool one, int jitter) {
    const std::uint64_t half = (one ? 58 : 100) + static_cast<std::uint64_t>(jitter);
    const std::uint64_t last = edges.empty() ? 0 : edges.back();
    edges.push_back(last + half);
    edges.push_back(last + 2 * half);
}

// Packets of three bytes as a command station repeats them, with a little
// jitter on the widths so the histograms and rules see real spread.
const std::vector<std::uint64_t>& Signal() {
    static const std::vector<std::uint64_t> edges = [] {
        std::vector<std::uint64_t> e{200};
        int jitter = 0;
        for (int i = 0; i < Packets; ++i) {
            const auto address = static_cast<std::uint8_t>(1 + (i & 0x3F));
            const auto command = static_cast<std::uint8_t>(0x60 | (i & 0x1F));
            for (int bit = 0; bit < 16; ++bit) AppendBit(e, true, jitter = (jitter + 1) % 3);
            for (std::uint8_t value :
                 {address, command, static_cast<std::uint8_t>(address ^ command)}) {
                AppendBit(e, false, jitter = (jitter + 1) % 3);
                for (int bit = 7; bit >= 0; --bit) {
                    AppendBit(e, ((value >> bit) & 1) != 0, jitter = (jitter + 1) % 3);
                }
            }
            AppendBit(e, true, 0);
        }
        return e;
    }();
    return edges;
}

double timingRate = 0, bareRate = 0, filterRate = 0;

template <typename Body>
double EdgesPerSecond(benchmark::State& state, Body body) {
    const auto& edges = Signal();
    double seconds = 0, done = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        body(edges);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        done += static_cast<double>(edges.size());
    }
    state.counters["edges/s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    return seconds > 0 ? done / seconds : 0;
}

void BM_TimingFeed(benchmark::State& state) {
    timingRate = EdgesPerSecond(state, [](const std::vector<std::uint64_t>& edges) {
        timing::TimingAnalyzer analyzer(RateHz);
        // In reader-sized batches, as the capture's writer appends them.
        for (std::size_t at = 0; at < edges.size(); at += 4096) {
            analyzer.Feed(edges.data() + at, std::min<std::size_t>(4096, edges.size() - at));
        }
        analyzer.Finish(edges.back() + 1);
        benchmark::DoNotOptimize(analyzer.Packets());
    });
}

void BM_BareLoop(benchmark::State& state) {
    bareRate = EdgesPerSecond(state, [](const std::vector<std::uint64_t>& edges) {
        std::uint64_t previous = 0, below = 0;
        for (std::uint64_t edge : edges) {
            below += (edge - previous) < 77 ? 1 : 0;
            previous = edge;
        }
        benchmark::DoNotOptimize(below);
    });
}

void BM_GlitchFilter(benchmark::State& state) {
    filterRate = EdgesPerSecond(state, [](const std::vector<std::uint64_t>& edges) {
        timing::GlitchFilter filter(4);
        std::size_t kept = 0;
        for (std::size_t at = 0; at < edges.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, edges.size() - at);
            kept += filter.Pass(edges.data() + at, n).size();
            kept += filter.Reach(edges[at + n - 1] + 1).size();
        }
        benchmark::DoNotOptimize(kept);
    });
}

BENCHMARK(BM_TimingFeed)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GlitchFilter)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("timing %.3g edges/s, glitch filter %.3g edges/s, bare loop %.3g edges/s\n",
                timingRate, filterRate, bareRate);
    if (bareRate > 0) {
        std::printf("ratio to the bare loop: timing %.3f, glitch filter %.3f\n",
                    timingRate / bareRate, filterRate / bareRate);
    }
    return 0;
}
