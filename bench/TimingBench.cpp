// Throughput of the timing measurement's per-edge path (edges per second)
// beside the floor of a bare loop over the same edges that only forms each
// width and compares it to one limit, and of the glitch filter of
// --ignore-pulses. Prints the rates and their ratios. With a fault log (the
// numbers on faults that decode shows): the same clean signal, and one whose
// one half-bits are all 50 µs, out of the profile, every one a record. And
// the copy of the measurement the live screen draws (monitor::MeasuredSoFar:
// every standard's verdict and the glitches), made on the reader's thread
// after a batch ten times a second at most.
//
//   build-*/bin/TimingBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/EdgesPerSecond.h"
#include "monitor/TimingSoFar.h"
#include "timing/FaultLog.h"
#include "timing/GlitchFilter.h"
#include "timing/TimingAnalyzer.h"

namespace {

constexpr std::uint32_t RateHz = 1'000'000;
constexpr int Packets = 40'000;

void AppendBit(std::vector<std::uint64_t>& edges, bool one, int jitter, std::uint64_t oneUs = 58) {
    const std::uint64_t half = (one ? oneUs : 100) + static_cast<std::uint64_t>(jitter);
    const std::uint64_t last = edges.empty() ? 0 : edges.back();
    edges.push_back(last + half);
    edges.push_back(last + 2 * half);
}

// Packets of three bytes as a command station repeats them, with a little
// jitter on the widths so the histograms and rules see real spread.
std::vector<std::uint64_t> MakeSignal(int packets, std::uint64_t oneUs) {
    std::vector<std::uint64_t> e{200};
    int jitter = 0;
    auto append = [&](bool one, int j) { AppendBit(e, one, j, oneUs); };
    for (int i = 0; i < packets; ++i) {
        const auto address = static_cast<std::uint8_t>(1 + (i & 0x3F));
        const auto command = static_cast<std::uint8_t>(0x60 | (i & 0x1F));
        for (int bit = 0; bit < 16; ++bit) append(true, jitter = (jitter + 1) % 3);
        for (std::uint8_t value : {address, command, static_cast<std::uint8_t>(address ^ command)}) {
            append(false, jitter = (jitter + 1) % 3);
            for (int bit = 7; bit >= 0; --bit) {
                append(((value >> bit) & 1) != 0, jitter = (jitter + 1) % 3);
            }
        }
        append(true, 0);
    }
    return e;
}

const std::vector<std::uint64_t>& Signal() {
    static const std::vector<std::uint64_t> edges = MakeSignal(Packets, 58);
    return edges;
}

// Fewer packets: their records all wait (a consumer far behind), none dropped.
const std::vector<std::uint64_t>& NarrowOnes() {
    static const std::vector<std::uint64_t> edges = MakeSignal(2'000, 50);
    return edges;
}

// The clean signal with a pulse and a dip (3 | 1 µs) in one half-bit of every 50.
const std::vector<std::uint64_t>& Noisy() {
    static const std::vector<std::uint64_t> edges = [] {
        std::vector<std::uint64_t> e = Signal();
        std::vector<std::uint64_t> noisy;
        noisy.reserve(e.size() + e.size() / 25);
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (i % 50 == 49) {
                noisy.push_back(e[i - 1] + 3);
                noisy.push_back(e[i - 1] + 4);
            }
            noisy.push_back(e[i]);
        }
        return noisy;
    }();
    return edges;
}

double timingRate = 0, bareRate = 0, filterRate = 0, noisyFilterRate = 0, loggedRate = 0,
       faultyRate = 0, soFarSeconds = 0;

// The clean signal unless another list is named.
template <typename Body>
double EdgesPerSecond(benchmark::State& state, Body body) {
    return bench::EdgesPerSecond(state, body, Signal());
}

// In reader-sized batches, as the capture's writer appends them.
void Feed(const std::vector<std::uint64_t>& edges, timing::FaultLog* log) {
    timing::TimingAnalyzer analyzer(RateHz);
    analyzer.SetFaultLog(log);
    for (std::size_t at = 0; at < edges.size(); at += 4096) {
        analyzer.Feed(edges.data() + at, std::min<std::size_t>(4096, edges.size() - at));
    }
    analyzer.Finish(edges.back() + 1);
    benchmark::DoNotOptimize(analyzer.Packets());
}

void BM_TimingFeed(benchmark::State& state) {
    timingRate = EdgesPerSecond(state, [](const auto& edges) { Feed(edges, nullptr); });
}

void BM_TimingFeedWithFaultLog(benchmark::State& state) {
    timing::FaultLog log(RateHz);
    loggedRate = EdgesPerSecond(state, [&](const auto& edges) { Feed(edges, &log); });
}

// Each pass a fresh log, so its blocks are allocated as the records come.
void BM_FaultyWithFaultLog(benchmark::State& state) {
    faultyRate = bench::EdgesPerSecond(
        state,
        [](const auto& edges) {
            timing::FaultLog log(RateHz);
            Feed(edges, &log);
            benchmark::DoNotOptimize(log.Dropped());
        },
        NarrowOnes());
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

void FilterPulses(const std::vector<std::uint64_t>& edges) {
    timing::GlitchFilter filter(4);
    std::size_t kept = 0;
    for (std::size_t at = 0; at < edges.size(); at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, edges.size() - at);
        kept += filter.Pass(edges.data() + at, n).size();
        kept += filter.Reach(edges[at + n - 1] + 1).size();
    }
    benchmark::DoNotOptimize(kept);
}

void BM_GlitchFilter(benchmark::State& state) {
    filterRate = EdgesPerSecond(state, FilterPulses);
}

void BM_GlitchFilterNoisy(benchmark::State& state) {
    noisyFilterRate = bench::EdgesPerSecond(state, FilterPulses, Noisy());
}

// The measurement of the whole signal (some 40 s of it) as the screen gets it.
void BM_TimingSoFar(benchmark::State& state) {
    timing::TimingAnalyzer analyzer(RateHz);
    analyzer.Feed(Signal().data(), Signal().size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const monitor::TimingSoFar copy = monitor::MeasuredSoFar(analyzer, Signal().back());
        benchmark::DoNotOptimize(copy.verdicts.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    soFarSeconds = spent.count() / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TimingFeed)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TimingFeedWithFaultLog)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FaultyWithFaultLog)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GlitchFilter)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_GlitchFilterNoisy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TimingSoFar)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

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
    std::printf("glitch filter with a pulse in every 50 half-bits %.3g edges/s\n", noisyFilterRate);
    std::printf("with a fault log: clean signal %.3g edges/s, every one half-bit a fault %.3g "
                "edges/s\n",
                loggedRate, faultyRate);
    std::printf("the timing so far copied for the screen in %.1f µs (ten times a second: %.3f%% of "
                "the reader's thread)\n",
                soFarSeconds * 1e6, soFarSeconds * 10 * 100);
    return 0;
}
