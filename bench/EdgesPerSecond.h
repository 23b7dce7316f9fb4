// The rate of a benchmark that runs over a list of edges: the body's own time
// summed over the iterations, and the edges/s counter shown beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench {

template <typename Body>
double EdgesPerSecond(benchmark::State& state, Body body,
                      const std::vector<std::uint64_t>& edges) {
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

}  // namespace bench
