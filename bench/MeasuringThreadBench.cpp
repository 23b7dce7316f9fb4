// The timing measurement on its own thread (run/MeasuringThread), fed by the
// run's tap as the capture's writer appends batches: the whole hand-over's
// rate beside the analyzer fed directly on the writer's thread (the floor: the
// thread cannot measure faster than the analyzer), and what the hand-over
// costs the writer's thread, as its processor time beside a tap that hands
// nothing on. Prints the rates and the writer's cost an edge.
//
//   build-*/bin/MeasuringThreadBench
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "hostside/Capture.h"
#include "run/MeasuringThread.h"
#include "run/RunTap.h"
#include "timing/TimingAnalyzer.h"

namespace {

constexpr std::uint32_t RateHz = 1'000'000;
constexpr std::size_t WriterBatch = 4096;  // edges a batch, as the readers append them

// Packets of three bytes with a little jitter, as in TimingBench.
std::vector<std::uint64_t> MakeSignal(int packets) {
    std::vector<std::uint64_t> e{200};
    int jitter = 0;
    auto bit = [&](bool one) {
        jitter = (jitter + 1) % 3;
        const std::uint64_t half = (one ? 58u : 100u) + static_cast<std::uint64_t>(jitter);
        e.push_back(e.back() + half);
        e.push_back(e.back() + half);
    };
    for (int i = 0; i < packets; ++i) {
        const auto address = static_cast<std::uint8_t>(1 + (i & 0x3F));
        const auto command = static_cast<std::uint8_t>(0x60 | (i & 0x1F));
        for (int n = 0; n < 16; ++n) bit(true);
        for (std::uint8_t value : {address, command, static_cast<std::uint8_t>(address ^ command)}) {
            bit(false);
            for (int b = 7; b >= 0; --b) bit(((value >> b) & 1) != 0);
        }
        bit(true);
    }
    return e;
}

const std::vector<std::uint64_t>& Signal() {
    static const std::vector<std::uint64_t> edges = MakeSignal(40'000);
    return edges;
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Rates {
    double wall = 0;    // edges/s, from the first batch to the measurement's end
    double writer = 0;  // edges/s of the writer's processor time
};

// Appends the signal in writer-sized batches to a capture with this tap,
// then completes it; the writer's processor time and the wall time to join.
template <typename Join>
void Append(const std::shared_ptr<app::RunTap>& tap, Join join, double& wall, double& writer) {
    const std::vector<std::uint64_t>& edges = Signal();
    hostside::Capture capture(RateHz, BitHigh);
    capture.SetEdgeTap(tap);
    const auto begin = std::chrono::steady_clock::now();
    const double cpu = ThreadSeconds();
    for (std::size_t at = 0; at < edges.size(); at += WriterBatch) {
        capture.AppendEdges(edges.data() + at, std::min(WriterBatch, edges.size() - at));
    }
    capture.Complete();
    writer += ThreadSeconds() - cpu;
    join();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

Rates directRates, threadedRates, passOnlyRates;

template <typename Run>
void Measure(benchmark::State& state, Rates& rates, Run run) {
    double wall = 0, writer = 0, done = 0;
    for (auto _ : state) {
        run(wall, writer);
        done += static_cast<double>(Signal().size());
    }
    state.counters["edges/s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    rates.wall = wall > 0 ? done / wall : 0;
    rates.writer = writer > 0 ? done / writer : 0;
}

// The floor: the analyzer fed directly, batch by batch, on this thread.
void BM_Direct(benchmark::State& state) {
    Measure(state, directRates, [](double& wall, double& writer) {
        const std::vector<std::uint64_t>& edges = Signal();
        const auto begin = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        timing::TimingAnalyzer analyzer(RateHz);
        for (std::size_t at = 0; at < edges.size(); at += WriterBatch) {
            analyzer.Feed(edges.data() + at, std::min(WriterBatch, edges.size() - at));
        }
        analyzer.Finish(edges.back() + 1);
        benchmark::DoNotOptimize(analyzer.Packets());
        writer += ThreadSeconds() - cpu;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    });
}

void BM_ThroughItsThread(benchmark::State& state) {
    Measure(state, threadedRates, [](double& wall, double& writer) {
        timing::TimingAnalyzer analyzer(RateHz);
        app::MeasuringThread measuring(analyzer, nullptr, nullptr);
        Append(std::make_shared<app::RunTap>(std::nullopt, &measuring), [&] { measuring.Join(); },
               wall, writer);
        benchmark::DoNotOptimize(analyzer.Packets());
    });
}

// The writer's own cost of storing the edges through a tap, measuring none.
void BM_TapPassingOnly(benchmark::State& state) {
    Measure(state, passOnlyRates, [](double& wall, double& writer) {
        Append(std::make_shared<app::RunTap>(std::nullopt, nullptr), [] {}, wall, writer);
    });
}

BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_ThroughItsThread)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_TapPassingOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("measurement through its thread %.3g edges/s, fed directly %.3g edges/s, ratio %.2f\n",
                threadedRates.wall, directRates.wall,
                directRates.wall > 0 ? threadedRates.wall / directRates.wall : 0);
    const auto nsPerEdge = [](double rate) { return rate > 0 ? 1e9 / rate : 0; };
    std::printf("the writer's thread: %.2f ns an edge handing on and storing, %.2f ns storing only "
                "(measuring on it as well, as before: %.2f ns)\n",
                nsPerEdge(threadedRates.writer), nsPerEdge(passOnlyRates.writer),
                nsPerEdge(directRates.writer) + nsPerEdge(passOnlyRates.writer));
    return 0;
}
