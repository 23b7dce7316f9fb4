// Edge extraction from raw samples against a pass that only reads the same
// buffer, on DCC-like data (the channel changes every 58 to 100 samples, the
// other bits hold still) for each unit size. The ratio line says how close
// extraction comes to reading alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "capture/EdgeExtractor.h"

namespace {

using capture::EdgeExtractor;

// A multiple of 8, so ReadOnly's 8-byte words cover the buffer without a remainder at every unit
// size. At unit size 8 the buffer takes 128 MiB.
constexpr std::size_t Samples = 16 * 1024 * 1024;
constexpr std::size_t PieceBytes = 256 * 1024;  // what the readers hand over at a time

// Returns the cached buffer for a unit size, filling it on first use. References stay valid when
// other sizes are added later, because a std::map does not move its elements.
const std::vector<U8>& DccLike(unsigned unitSize) {
    static std::map<unsigned, std::vector<U8>> buffers;
    std::vector<U8>& bytes = buffers[unitSize];
    if (bytes.empty()) {
        bytes.assign(Samples * unitSize, 0);
        // The fixed seed gives every run, and every unit size, the same sequence of levels, so
        // their results can be compared.
        std::mt19937 random(7);
        bool level = true;
        for (std::size_t s = 0; s < Samples;) {
            // A run is either 58 or 100 samples long, and the last is cut off at the end of the
            // buffer. Only the first byte of each unit is written, as 0 or 1; the others keep the
            // zero from assign.
            const std::size_t run = (random() & 1) ? 58 : 100;
            for (std::size_t i = 0; i < run && s < Samples; ++i, ++s) bytes[s * unitSize] = level;
            level = !level;
        }
    }
    return bytes;
}

// Samples per second by unit size, filled by RatioReporter during the run and read by main
// afterwards.
std::map<unsigned, double> readRates;
std::map<unsigned, double> extractRates;

void ReadOnly(benchmark::State& state) {
    const auto unitSize = static_cast<unsigned>(state.range(0));
    const std::vector<U8>& bytes = DccLike(unitSize);
    for (auto _ : state) {
        U64 sum = 0;
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            U64 word;
            // memcpy reads a word without alignment or aliasing trouble and compiles to a plain
            // load. The sum is handed to DoNotOptimize so that the reads are not dropped.
            std::memcpy(&word, bytes.data() + at, 8);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Samples));
    // The library multiplies this per-iteration count by the iterations and divides by the time.
    // RatioReporter looks the counter up by this exact name.
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsIterationInvariantRate);
}

void Extract(benchmark::State& state, EdgeExtractor::Method method) {
    const auto unitSize = static_cast<unsigned>(state.range(0));
    const std::vector<U8>& bytes = DccLike(unitSize);
    // Room for one edge per sample of a piece and one more, 262,145 at unit size 1. Every piece
    // overwrites the same buffer, so memory stays small and only the count is kept.
    std::vector<U64> edges(PieceBytes / unitSize + 1);
    U64 found = 0;
    for (auto _ : state) {
        // A new extractor for each iteration starts from the same state, while all pieces of one
        // pass go through it in order. PieceBytes divides by every unit size used, so no sample is
        // split between pieces.
        EdgeExtractor extractor(unitSize, 0, method);
        for (std::size_t at = 0; at < bytes.size(); at += PieceBytes) {
            const std::size_t n = std::min(PieceBytes, bytes.size() - at);
            found += extractor.Extract(bytes.data() + at, n, edges.data());
        }
        benchmark::DoNotOptimize(edges.data());
    }
    benchmark::DoNotOptimize(found);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsIterationInvariantRate);
}

// One named function per method, since the registered name is what the report shows. RatioReporter
// matches on "ExtractFastest", so renaming it would lose the ratio line.
void ExtractFastest(benchmark::State& state) { Extract(state, EdgeExtractor::Method::Fastest); }
void ExtractPortable(benchmark::State& state) { Extract(state, EdgeExtractor::Method::Portable); }
void ExtractPerSample(benchmark::State& state) { Extract(state, EdgeExtractor::Method::PerSample); }

// Arg supplies state.range(0), the unit size in bytes, and is appended to the name, as in
// "ReadOnly/4".
BENCHMARK(ReadOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractFastest)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractPortable)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractPerSample)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Collects samples/s per benchmark so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual table; the override only adds the collecting.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos || run.counters.count("samples/s") == 0) continue;
            // For "ReadOnly/4" the text after the slash is "4", and stoul stops at the first
            // character that is not a digit, so further suffixes do no harm.
            const unsigned unit = static_cast<unsigned>(std::stoul(name.substr(slash + 1)));
            const double rate = run.counters.at("samples/s");
            // rfind from position 0 is a prefix test. The other two methods appear in the table
            // but are not stored for the ratio.
            if (name.rfind("ReadOnly", 0) == 0) readRates[unit] = rate;
            if (name.rfind("ExtractFastest", 0) == 0) extractRates[unit] = rate;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nedge extraction beside a read-only pass over the same buffer (aim: >= 0.5 for "
                "unit size 1)\n");
    for (const auto& [unit, read] : readRates) {
        // With a filter on the command line a unit size may have been read but not extracted; it
        // is left out.
        if (extractRates.count(unit) == 0) continue;
        std::printf("  unit size %u: extract %.3g samples/s, read only %.3g samples/s, ratio %.2f\n",
                    unit, extractRates[unit], read, extractRates[unit] / read);
    }
    benchmark::Shutdown();
    return 0;
}
