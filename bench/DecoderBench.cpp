// Decoding throughput through the real host cursor, beside the floor no
// decoder can beat: a bare loop over the same edges that only computes each
// width and compares it to one limit. Prints both rates in edges per second
// and their ratio.
//
//   build-*/bin/DecoderBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "analyzer/Channel.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/Capture.h"
#include "hostside/PluginLibrary.h"

namespace {

// At 10 MHz one sample lasts 0.1 µs. Every width and limit below is derived from this rate, and
// the capture and the session are given the same value, so a change here keeps them consistent.
constexpr U32 RateHz = 10'000'000;
constexpr int Packets = 40'000;

// Half-bit widths in samples: 58 µs gives 580 and 100 µs gives 1000. Widening to 64 bits before
// multiplying keeps the product from overflowing at higher rates, and dividing last keeps the
// precision.
constexpr U64 OneHalf = U64{RateHz} * 58 / 1'000'000;
constexpr U64 ZeroHalf = U64{RateHz} * 100 / 1'000'000;

// Adds the two edges that end the halves of one bit, counted from the last edge or from sample 0
// when the list is empty. A one on an empty list gives 580 and 1160; a zero after it gives 2160
// and 3160.
void AppendBit(std::vector<U64>& edges, bool one) {
    const U64 half = one ? OneHalf : ZeroHalf;
    const U64 last = edges.empty() ? 0 : edges.back();
    edges.push_back(last + half);
    edges.push_back(last + 2 * half);
}

// Nominal packets of three bytes, as a command station repeats them: 14
// preamble bits, start bit, bytes with their separator bits, end bit.
const std::vector<U64>& LongSignal() {
    // Built on the first call and shared by both benchmarks, so their rates cover the same edges.
    // A packet has 14 + 3 * 9 + 1 = 42 bits, or 84 edges, which makes 3,360,000 edges in all.
    static const std::vector<U64> edges = [] {
        std::vector<U64> e;
        for (int i = 0; i < Packets; ++i) {
            const U8 address = static_cast<U8>(i & 0x7F);
            const U8 command = static_cast<U8>(0x60 | (i & 0x1F));
            for (int bit = 0; bit < 14; ++bit) AppendBit(e, true);
            // The third byte is the XOR of the first two: for i = 5 they are 0x05 and 0x65, so it
            // is 0x60.
            for (U8 value : {address, command, static_cast<U8>(address ^ command)}) {
                AppendBit(e, false);
                for (int bit = 7; bit >= 0; --bit) AppendBit(e, ((value >> bit) & 1) != 0);
            }
            AppendBit(e, true);
        }
        return e;
    }();
    return edges;
}

std::shared_ptr<hostside::Capture> LongCapture() {
    const std::vector<U64>& edges = LongSignal();
    auto capture = std::make_shared<hostside::Capture>(RateHz, BitHigh);
    capture->AppendEdges(edges.data(), edges.size());
    // The capture has to reach past its last edge before it is completed, so that the final
    // half-bit lies wholly inside it.
    capture->ExtendTo(edges.back() + 1);
    capture->Complete();
    return capture;
}

struct Rate {
    double edges = 0;
    double seconds = 0;
    double PerSecond() const { return seconds > 0 ? edges / seconds : 0; }
};
// Each benchmark overwrites its rate at the end of a call. The library may call it several times
// with growing iteration counts, so the last call's figures are the ones main prints.
Rate decoderRate;
Rate bareRate;

void BM_DecoderThroughHostCursor(benchmark::State& state) {
    const double edges = static_cast<double>(LongSignal().size());
    // Static, so repeated calls load the plugin once and it outlives every session built on it.
    static const hostside::PluginLibrary plugin(RAILSNOOP_PLUGIN_PATH);
    hostside::AnalyzerSession session(plugin);
    const Channel channel(0, 0, DigitalChannel);
    session.SetChannelControl(0, channel);
    session.ApplySettings();
    session.SetSampleRate(RateHz);
    session.AttachCapture(channel, LongCapture());
    Rate rate;
    for (auto _ : state) {
        // Only the decoding run is timed. Setup and building the capture happen before the loop,
        // and each iteration starts the same session again on the same capture.
        const auto start = std::chrono::steady_clock::now();
        session.Start();
        session.WaitUntilIdle();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        rate.edges += edges;
        rate.seconds += took.count();
    }
    // Expects four frames a packet, 160,000 in all, however many iterations ran; a decoder that
    // skips work must not pass as a fast one.
    if (session.FrameCount() != static_cast<U64>(Packets) * 4) {
        state.SkipWithError("the decoder did not decode every packet");
    }
    state.counters["edges/s"] = benchmark::Counter(rate.edges, benchmark::Counter::kIsRate);
    decoderRate = rate;
}
BENCHMARK(BM_DecoderThroughHostCursor)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: one subtraction and one compare per edge, nothing stored.
void BM_BareWidthLoop(benchmark::State& state) {
    const std::vector<U64>& edges = LongSignal();
    // 80 µs is 800 samples, between the 580 of a one half and the 1000 of a zero half, so the
    // compare goes both ways.
    const U64 limit = U64{RateHz} * 80 / 1'000'000;
    Rate rate;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        U64 previous = 0;
        U64 wide = 0;
        for (U64 edge : edges) {
            const U64 width = edge - previous;
            previous = edge;
            wide += width > limit;
            // Inside the loop on purpose: the count must exist after every edge, which keeps the
            // compiler from folding or vectorizing the floor away.
            benchmark::DoNotOptimize(wide);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        rate.edges += static_cast<double>(edges.size());
        rate.seconds += took.count();
    }
    state.counters["edges/s"] = benchmark::Counter(rate.edges, benchmark::Counter::kIsRate);
    bareRate = rate;
}
BENCHMARK(BM_BareWidthLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave one benchmark out. Its rate then stays zero and no ratio is
    // printed.
    if (decoderRate.seconds > 0 && bareRate.seconds > 0) {
        std::printf("decoder %.3g edges/s, bare loop %.3g edges/s, ratio %.3f (aim: >= 0.333)\n",
                    decoderRate.PerSecond(), bareRate.PerSecond(),
                    decoderRate.PerSecond() / bareRate.PerSecond());
    }
    return 0;
}
