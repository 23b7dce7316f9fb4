// The decoders' answers, per cutout and per edge of the detector's line,
// each beside its floor: a cutout holding an address in channel 1 and a speed
// in channel 2 (five bytes, as a decoder answers a speed packet) read whole,
// beside only looking up each byte's 4-of-8 symbol; the line's edges read
// as UART bytes at 1 MHz, beside a loop that only follows the line's level.
// A session of 10 minutes has about 82,500 such cutouts and 1.7 M such edges.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "railcom/CutoutReading.h"
#include "railcom/FourOfEight.h"
#include "railcom/PacketContext.h"
#include "railcom/UartReader.h"

namespace {

constexpr std::uint32_t Rate = 1'000'000;
constexpr std::uint64_t EndBit = 7'828;  // where the first packet's end bit closes
constexpr std::uint64_t CutoutEvery = 6'700;
constexpr std::uint64_t BitSamples = Rate / railcom::BaudRate;

struct SentByte {
    std::uint64_t us;  // the start bit, from the end bit
    std::uint8_t value;
};

// adr_low 3 in channel 1; dyn speed 56 km/h in channel 2 (6-bit pieces).
constexpr std::array<SentByte, 5> Answer = {
    {{90, 0x08}, {130, 0x03}, {200, 0x1C}, {240, 0x38}, {280, 0x00}}};

std::vector<railcom::UartByte> Bytes(std::uint64_t endBit) {
    std::vector<railcom::UartByte> bytes;
    for (const SentByte& sent : Answer) {
        const std::uint64_t start = endBit + sent.us;
        bytes.push_back({start, start + 10 * BitSamples, railcom::EncodeValue(sent.value), false});
    }
    return bytes;
}

void ReadCutout(benchmark::State& state) {
    const railcom::PacketContext context = railcom::ContextOf(std::array<std::uint8_t, 2>{0x03, 0x3F});
    const std::vector<railcom::UartByte> bytes = Bytes(EndBit);
    const railcom::CutoutTimes times{EndBit, EndBit + 29, EndBit + 471, true};
    for (auto _ : state) {
        railcom::CutoutAnswer answer = railcom::ReadCutout(times, context, bytes, Rate);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadCutout);

// As a run reads its cutouts: into one answer, its memory reused.
void ReadCutoutInto(benchmark::State& state) {
    const railcom::PacketContext context = railcom::ContextOf(std::array<std::uint8_t, 2>{0x03, 0x3F});
    const std::vector<railcom::UartByte> bytes = Bytes(EndBit);
    const railcom::CutoutTimes times{EndBit, EndBit + 29, EndBit + 471, true};
    railcom::CutoutAnswer answer;
    for (auto _ : state) {
        railcom::ReadCutout(times, context, bytes, Rate, true, answer);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadCutoutInto);

// The floor: each byte's symbol looked up, nothing placed or read.
void SymbolsOnly(benchmark::State& state) {
    const std::vector<railcom::UartByte> bytes = Bytes(EndBit);
    for (auto _ : state) {
        unsigned sum = 0;
        for (const railcom::UartByte& byte : bytes) sum += railcom::DecodeCode(byte.code).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SymbolsOnly);

// The detector's line over many cutouts: idle high, each byte a start bit,
// eight bits least significant first and a stop bit; an edge where the level changes.
std::vector<std::uint64_t> LineEdges(std::size_t cutouts) {
    std::vector<std::uint64_t> edges;
    bool level = true;
    for (std::size_t c = 0; c < cutouts; ++c) {
        for (const railcom::UartByte& byte : Bytes(EndBit + c * CutoutEvery)) {
            const std::uint16_t frame = static_cast<std::uint16_t>((byte.code << 1) | (1U << 9));
            for (unsigned bit = 0; bit < 10; ++bit) {
                const bool high = (frame >> bit) & 1U;
                if (high != level) {
                    edges.push_back(byte.start + bit * BitSamples);
                    level = high;
                }
            }
        }
    }
    return edges;
}

void ReadLine(benchmark::State& state) {
    const std::vector<std::uint64_t> edges = LineEdges(1000);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        railcom::UartReader reader(Rate, true);
        bool level = true;
        for (std::uint64_t edge : edges) {
            level = !level;
            reader.Edge(edge, level, [&bytes](const railcom::UartByte&) { ++bytes; });
        }
        reader.Flush(edges.back() + CutoutEvery, [&bytes](const railcom::UartByte&) { ++bytes; });
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(edges.size()));
}
BENCHMARK(ReadLine);

// The floor: the line's level followed edge by edge, nothing read.
void FollowLine(benchmark::State& state) {
    const std::vector<std::uint64_t> edges = LineEdges(1000);
    for (auto _ : state) {
        bool level = true;
        std::uint64_t high = 0, from = 0;
        for (std::uint64_t edge : edges) {
            if (level) high += edge - from;
            from = edge;
            level = !level;
        }
        benchmark::DoNotOptimize(high);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(edges.size()));
}
BENCHMARK(FollowLine);

}  // namespace

BENCHMARK_MAIN();
