// Throughput of the two rails read as one track signal (railcom::RailPair,
// the skew, same-level stretches and each rail's own widths measured at
// every rail edge), beside a bare loop over the same edges that only forms
// the difference's level. Rail edges per second, and their ratio.
//
//   build-*/bin/RailPairBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "railcom/RailPair.h"

namespace {

constexpr std::uint32_t RateHz = 1'000'000;
constexpr int Packets = 20'000;

struct RailEdge {
    std::uint64_t sample;
    bool railP;
};

// Packets of three bytes with a cutout after each, N lagging P by 2 µs.
std::vector<RailEdge> MakeRails() {
    std::vector<RailEdge> edges;
    std::uint64_t us = 100;
    auto change = [&](std::uint64_t width) {
        us += width;
        edges.push_back({us, true});
        edges.push_back({us + 2, false});
    };
    auto bit = [&](bool one) {
        change(one ? 58 : 100);
        change(one ? 58 : 100);
    };
    for (int i = 0; i < Packets; ++i) {
        const auto address = static_cast<std::uint8_t>(1 + (i & 0x3F));
        for (int b = 0; b < 12; ++b) bit(true);
        for (std::uint8_t value :
             {address, std::uint8_t{0x3F}, static_cast<std::uint8_t>(address ^ 0x3F)}) {
            bit(false);
            for (int b = 7; b >= 0; --b) bit(((value >> b) & 1) != 0);
        }
        bit(true);
        // The cutout: the high rail lets go 29 µs after the end bit, both
        // drive again 442 µs later (P starts high after each end bit here).
        edges.push_back({us + 29, true});
        us += 471;
        edges.push_back({us, true});
        us += 58;
        edges.push_back({us, true});
        edges.push_back({us + 2, false});
    }
    return edges;
}

const std::vector<RailEdge>& Rails() {
    static const std::vector<RailEdge> edges = MakeRails();
    return edges;
}

double pairRate = 0, bareRate = 0;

template <typename Body>
double RailEdgesPerSecond(benchmark::State& state, Body body) {
    double seconds = 0, done = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        body(Rails());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        done += static_cast<double>(Rails().size());
    }
    state.counters["edges/s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    return seconds > 0 ? done / seconds : 0;
}

void BM_RailPair(benchmark::State& state) {
    pairRate = RailEdgesPerSecond(state, [&](const std::vector<RailEdge>& edges) {
        railcom::RailPair pair(RateHz, true, false);
        bool p = true, n = false;
        std::uint64_t dcc = 0, quiet = 0;
        for (const RailEdge& e : edges) {
            bool& level = e.railP ? p : n;
            level = !level;
            pair.Change(
                e.sample, e.railP, level, [&dcc](std::uint64_t) { ++dcc; },
                [&quiet](const railcom::QuietSpan&) { ++quiet; });
        }
        if (quiet != Packets) state.SkipWithError("cutouts lost");
        benchmark::DoNotOptimize(dcc);
        benchmark::DoNotOptimize(pair.Widths(true).highOne.sum);
    });
}

void BM_BareLoop(benchmark::State& state) {
    bareRate = RailEdgesPerSecond(state, [](const std::vector<RailEdge>& edges) {
        bool p = true, n = false, high = true;
        std::uint64_t dcc = 0;
        for (const RailEdge& e : edges) {
            bool& level = e.railP ? p : n;
            level = !level;
            if (p != n && p != high) {
                high = p;
                ++dcc;
            }
        }
        benchmark::DoNotOptimize(dcc);
    });
}

BENCHMARK(BM_RailPair)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("rail pair %.3g rail edges/s, bare loop %.3g rail edges/s", pairRate, bareRate);
    if (bareRate > 0) std::printf(", ratio %.3f", pairRate / bareRate);
    std::printf("\n");
    return 0;
}
