// The meaning layer against the 10 M packets/s it must keep up with on one
// core: reading the bytes alone, with the short text every output writes, and
// the whole reading of a run's packet (service mode, layout state, counts).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "packets/Meaning.h"
#include "packets/MeaningText.h"
#include "packets/PacketReader.h"

namespace {

// A command station's mix: speeds, functions, idles, accessories, CV access.
const std::vector<std::vector<std::uint8_t>>& Mix() {
    static const std::vector<std::vector<std::uint8_t>> mix = {
        {0x03, 0x3F, 0x9D}, {0x03, 0x90},       {0xFF, 0x00}, {0xE7, 0xFF, 0x3F, 0x1D},
        {0x02, 0x68},       {0xA3, 0xFE},       {0x03, 0xB1}, {0xE7, 0xFF, 0xEC, 0x00, 0x03},
        {0x81, 0x71, 0x05}, {0x03, 0xDE, 0x81}, {0x00, 0x00}, {0x16, 0x60},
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

// The mix as whole packets 8 ms apart at 1 MHz, as a run hands them over.
std::vector<packets::Packet> MixPackets() {
    std::vector<packets::Packet> list;
    std::uint64_t start = 0;
    for (const std::vector<std::uint8_t>& bytes : Mix()) {
        packets::Packet packet;
        packet.start = start;
        packet.end = start + 7000;
        packet.preambleBits = 16;
        std::uint8_t checksum = 0;
        for (std::uint8_t byte : bytes) {
            packet.AddByte(byte);
            checksum ^= byte;
        }
        packet.AddByte(checksum);
        packet.checksum = packets::ChecksumVerdict::Ok;
        list.push_back(packet);
        start += 8000;
    }
    return list;
}

void ReadPackets(benchmark::State& state) {
    const std::vector<packets::Packet> list = MixPackets();
    packets::PacketReader reader({}, 1'000'000);
    std::size_t i = 0;
    for (auto _ : state) {
        const packets::Reading reading = reader.Read(list[i]);
        benchmark::DoNotOptimize(reading);
        i = i + 1 == list.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadPackets);

}  // namespace

BENCHMARK_MAIN();
