// Throughput of the view's gathering of its window's edges as they pass
// (view/EdgeSummary, on the reader's thread): a DCC signal of 10 minutes
// (7 M edges: kept one by one up to 2 Mi, then summarised in columns) and a
// signal toggling every sample, beside the timing measurement's floor loop
// over the same edges. Prints the rates and their ratios.
//
//   build-*/bin/ViewWindowBench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/EdgesPerSecond.h"
#include "view/EdgeSummary.h"

namespace {

// Half-bits of 58 and 100 µs at 1 MHz in a pattern that repeats every few
// hundred, as a command station's packets do.
const std::vector<std::uint64_t>& DccSignal() {
    static const std::vector<std::uint64_t> edges = [] {
        std::vector<std::uint64_t> e;
        std::uint64_t at = 100;
        for (std::uint64_t i = 0; at < 600'000'000; ++i) {
            at += (i * 2654435761u >> 7) % 3 == 0 ? 100 : 58;
            e.push_back(at);
        }
        return e;
    }();
    return edges;
}

const std::vector<std::uint64_t>& Toggling() {
    static const std::vector<std::uint64_t> edges = [] {
        std::vector<std::uint64_t> e(64u << 20);
        for (std::size_t i = 0; i < e.size(); ++i) e[i] = i + 1;
        return e;
    }();
    return edges;
}

// As the reader hands edges on: a batch at a time.
void Gather(const std::vector<std::uint64_t>& edges, std::uint64_t layoutEnd) {
    view::EdgeSummary summary(0, ~std::uint64_t{0}, layoutEnd);
    for (std::size_t at = 0; at < edges.size(); at += 4096) {
        summary.Add(edges.data() + at, std::min<std::size_t>(4096, edges.size() - at));
    }
    benchmark::DoNotOptimize(summary.Count());
}

double dccRate = 0, dccOpenRate = 0, togglingRate = 0, bareRate = 0;

void BM_GatherDcc(benchmark::State& state) {
    dccRate = bench::EdgesPerSecond(
        state, [](const auto& edges) { Gather(edges, edges.back() + 1); }, DccSignal());
}

// Standard input: the window's length unknown, the columns widen as it grows.
void BM_GatherDccLengthUnknown(benchmark::State& state) {
    dccOpenRate = bench::EdgesPerSecond(
        state, [](const auto& edges) { Gather(edges, 0); }, DccSignal());
}

void BM_GatherToggling(benchmark::State& state) {
    togglingRate = bench::EdgesPerSecond(
        state, [](const auto& edges) { Gather(edges, edges.back() + 1); }, Toggling());
}

void BM_BareLoop(benchmark::State& state) {
    bareRate = bench::EdgesPerSecond(
        state,
        [](const std::vector<std::uint64_t>& edges) {
            std::uint64_t previous = 0, below = 0;
            for (std::uint64_t edge : edges) {
                below += (edge - previous) < 77 ? 1 : 0;
                previous = edge;
            }
            benchmark::DoNotOptimize(below);
        },
        DccSignal());
}

BENCHMARK(BM_GatherDcc)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GatherDccLengthUnknown)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GatherToggling)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "view window: DCC %.3g edges/s (length unknown %.3g), toggling %.3g edges/s, "
        "bare loop %.3g edges/s\n",
        dccRate, dccOpenRate, togglingRate, bareRate);
    if (bareRate > 0) {
        std::printf("ratio to the bare loop: DCC %.3f, toggling %.3f\n", dccRate / bareRate,
                    togglingRate / bareRate);
    }
    return 0;
}
