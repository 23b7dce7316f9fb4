// Throughput of the coarse reader (edges per second) on a signal sampled at
// 50 kHz, beside the floor of a bare loop over the same edges that only forms
// each width and compares it to one limit. Prints the rates and their ratio.
//
//   build-*/bin/CoarseReaderBench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/EdgesPerSecond.h"
#include "coarse/CoarseReader.h"

namespace {

constexpr std::uint32_t RateHz = 50'000;
constexpr int Packets = 40'000;

// Packets of three bytes as a command station repeats them, each edge on the
// first sample at or after it.
std::vector<std::uint64_t> MakeSignal() {
    std::vector<std::uint64_t> edges;
    double us = 300;
    auto half = [&](double width) {
        us += width;
        edges.push_back(static_cast<std::uint64_t>(us * RateHz / 1e6) + 1);
    };
    auto bit = [&](bool one) {
        half(one ? 58 : 100);
        half(one ? 58 : 100);
    };
    for (int i = 0; i < Packets; ++i) {
        const auto address = static_cast<std::uint8_t>(1 + (i & 0x3F));
        const auto command = static_cast<std::uint8_t>(0x60 | (i & 0x1F));
        for (int b = 0; b < 16; ++b) bit(true);
        for (std::uint8_t value : {address, command, static_cast<std::uint8_t>(address ^ command)}) {
            bit(false);
            for (int b = 7; b >= 0; --b) bit(((value >> b) & 1) != 0);
        }
        bit(true);
    }
    return edges;
}

const std::vector<std::uint64_t>& Signal() {
    static const std::vector<std::uint64_t> edges = MakeSignal();
    return edges;
}

struct Counted : coarse::PacketListener {
    void Take(const packets::Packet& packet) override { whole += packet.broken ? 0 : 1; }
    std::uint64_t whole = 0;
};

double readerRate = 0, bareRate = 0;

template <typename Body>
double EdgesPerSecond(benchmark::State& state, Body body) {
    return bench::EdgesPerSecond(state, body, Signal());
}

// In reader-sized batches, as the capture's writer hands them on.
void BM_CoarseReader(benchmark::State& state) {
    readerRate = EdgesPerSecond(state, [&](const std::vector<std::uint64_t>& edges) {
        Counted packets;
        coarse::CoarseReader reader(RateHz, true, packets);
        for (std::size_t at = 0; at < edges.size(); at += 4096) {
            reader.Edges(edges.data() + at, std::min<std::size_t>(4096, edges.size() - at));
        }
        reader.Finish();
        if (packets.whole != Packets) state.SkipWithError("packets lost");
        benchmark::DoNotOptimize(packets.whole);
    });
}

void BM_BareLoop(benchmark::State& state) {
    bareRate = EdgesPerSecond(state, [](const std::vector<std::uint64_t>& edges) {
        std::uint64_t previous = 0, below = 0;
        for (std::uint64_t edge : edges) {
            below += (edge - previous) < 4 ? 1 : 0;
            previous = edge;
        }
        benchmark::DoNotOptimize(below);
    });
}

BENCHMARK(BM_CoarseReader)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("coarse reader %.3g edges/s, bare loop %.3g edges/s", readerRate, bareRate);
    if (bareRate > 0) std::printf(", ratio %.3f", readerRate / bareRate);
    std::printf("\n");
    return 0;
}
