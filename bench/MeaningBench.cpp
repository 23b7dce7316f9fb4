// The meaning layer against the 10 M packets/s it must keep up with on one
// core: reading the bytes alone, and with the short text every output writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "packets/Meaning.h"
#include "packets/MeaningText.h"

namespace {

// A command station's mix: speeds, functions, idles, accessories, CV access.
const std::vector<std::vector<std::uint8_t>>& Mix() {
    static const std::vector<std::vector<std::uint8_t>> mix = {
        {0x03, 0x3F, 0x9D}, {0x03, 0x90},       {0xFF, 0x00},       {0xE7, 0xFF, 0x3F, 0x1D},
        {0x02, 0x68},       {0xA3, 0xFE},       {0x03, 0xB1},       {0xE7, 0xFF, 0xEC, 0x00, 0x03},
        {0x81, 0x71, 0x05}, {0x03, 0xDE, 0x81}, {0x00, 0x00},       {0x16, 0x60},
    };
    return mix;
}

void Interpret(benchmark::State& state) {
    const auto& mix = Mix();
    const packets::ReadingChoices choices;
    std::size_t i = 0;
    for (auto _ : state) {
        const packets::Meaning meaning = packets::Interpret(mix[i], choices);
        benchmark::DoNotOptimize(meaning);
        i = i + 1 == mix.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Interpret);

void InterpretAndText(benchmark::State& state) {
    const auto& mix = Mix();
    const packets::ReadingChoices choices;
    std::size_t i = 0;
    for (auto _ : state) {
        const packets::Meaning meaning = packets::Interpret(mix[i], choices);
        const packets::ShortText text = packets::FullText(meaning, mix[i]);
        benchmark::DoNotOptimize(text);
        i = i + 1 == mix.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InterpretAndText);

}  // namespace

BENCHMARK_MAIN();
