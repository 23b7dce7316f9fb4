// Dropping short pulses before the plug-in sees the edges: a pulse and its
// return go together, wherever the batches are cut, and a glitch that broke a
// packet no longer does.
#include <gtest/gtest.h>

#include <vector>

#include "hostside/EdgeTap.h"
#include "support/PluginHarness.h"
#include "timing/GlitchFilter.h"
#include "timing/TimingAnalyzer.h"

namespace {

using timing::GlitchFilter;

// Runs the edges through Pass and Reach batch by batch, then Finish, and returns what came out in
// order. With keep set, that filter does the work and its counters stay readable afterwards; its
// own width then applies and maxPulse only shapes the unused local. The batch size must be at
// least 1, or the loop would never advance.
std::vector<std::uint64_t> FilterInBatches(const std::vector<std::uint64_t>& edges,
                                           std::uint64_t maxPulse, std::size_t batch,
                                           GlitchFilter* keep = nullptr) {
    GlitchFilter local(maxPulse);
    GlitchFilter& filter = keep ? *keep : local;
    std::vector<std::uint64_t> kept;
    auto take = [&](std::span<const std::uint64_t> span) {
        kept.insert(kept.end(), span.begin(), span.end());
    };
    for (std::size_t at = 0; at < edges.size(); at += batch) {
        const std::size_t n = std::min(batch, edges.size() - at);
        take(filter.Pass(edges.data() + at, n));
        // Reach announces only that the signal went on to one sample past the last edge. For edges
        // 58, 80 | 81, 116 in batches of two it gets 81 while the next edge lies exactly there, so
        // the filter must still hold 80 back to drop the pair.
        take(filter.Reach(edges[at + n - 1] + 1));
    }
    take(filter.Finish());
    return kept;
}

TEST(GlitchFilter, DropsPulsesUpToTheWidthWithTheirReturnInAnyBatching) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> edges;
        std::vector<std::uint64_t> kept;
        std::uint64_t dropped;
    };
    const std::vector<Case> cases{
        {"clean", {58, 116, 216, 316}, {58, 116, 216, 316}, 0},
        {"1-sample pulse in a half-bit", {58, 80, 81, 116}, {58, 116}, 1},
        {"4 samples: dropped", {58, 80, 84, 116}, {58, 116}, 1},
        {"5 samples: kept", {58, 80, 85, 116}, {58, 80, 85, 116}, 0},
        {"right after an edge", {58, 59, 61, 116}, {61, 116}, 1},
        {"two in a row", {100, 101, 102, 103, 200}, {200}, 2},
        {"a pulse at the very end", {58, 116, 118}, {58}, 1},
        // 60 | 4 | 1 | 52: the dip goes first and leaves a 57 level, too long to drop.
        {"shortest first", {100, 160, 164, 165, 217, 300}, {100, 160, 217, 300}, 1},
        {"a dip inside a short level", {100, 103, 104, 107, 200}, {100, 107, 200}, 1},
        // 2 | 1 | 1: the first dip goes and leaves a 4 level, which goes too.
        {"what a removal merges is measured again", {100, 102, 103, 104, 200}, {200}, 2},
        {"equal pulses: the earlier goes", {100, 102, 104, 200}, {104, 200}, 1},
    };
    for (const Case& c : cases) {
        for (std::size_t batch : {1, 2, 3, 100}) {
            GlitchFilter filter(4);
            EXPECT_EQ(FilterInBatches(c.edges, 4, batch, &filter), c.kept)
                << c.what << " " << batch;
            EXPECT_EQ(filter.Dropped(), c.dropped) << c.what;
        }
    }
}

// A long stretch of noise is settled in pieces of the same edges however the
// batches fall, and what stands between the pieces still holds no pulse.
TEST(GlitchFilter, NoiseLongerThanARunSettlesTheSameInAnyBatching) {
    std::vector<std::uint64_t> edges{100};
    for (std::size_t i = 0; i < 3 * GlitchFilter::RunCapacity + 7; ++i) {
        edges.push_back(edges.back() + 1 + (i * 7919) % 5);
    }
    edges.push_back(edges.back() + 200);
    const std::vector<std::uint64_t> whole = FilterInBatches(edges, 4, edges.size());
    for (std::size_t batch : {1, 3, 1000}) EXPECT_EQ(FilterInBatches(edges, 4, batch), whole);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.back(), edges.back());
    for (std::size_t i = 1; i < whole.size(); ++i) EXPECT_GT(whole[i] - whole[i - 1], 4u) << i;
}

// The plug-in behind a capture whose writer goes through the filter.
class FilterTap : public hostside::EdgeTap {
public:
    explicit FilterTap(std::uint64_t maxPulse) : filter(maxPulse) {}
    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        return Of(filter.Pass(edges, count));
    }
    hostside::EdgeBatch Reach(U64 total) override { return Of(filter.Reach(total)); }
    // The total passed in is not needed: the filter decides about its held edges without it.
    hostside::EdgeBatch Finish(U64) override { return Of(filter.Finish()); }
    GlitchFilter filter;

private:
    static hostside::EdgeBatch Of(std::span<const std::uint64_t> s) { return {s.data(), s.size()}; }
};

TEST(GlitchFilter, AOneMicrosecondGlitchInADataByteBreaksThePacketUnlessIgnored) {
    DccSignal signal(1'000'000);
    signal.Half(200).Ones(17).Zero();
    U64 glitchAt = 0;
    // The first bit of 0x03 is a zero whose first half carries a 1 µs pulse.
    signal.Half(50).Mark(glitchAt).Halves({1, 49, 100}).Zeros(5).Ones(2);
    // The broken half lasts 50 + 1 + 49 = 100 µs, a nominal zero half once the pulse is gone. The
    // bytes are otherwise valid, 0x03 ^ 0x90 = 0x93, so the glitch alone can cost this packet.
    signal.Zero().Byte(0x90).Zero().Byte(0x93).One().Packet(17, {0x05, 0x90, 0x95});

    const timing::TimingAnalyzer raw = [&] {
        timing::TimingAnalyzer t(signal.SampleRate());
        t.Feed(signal.Edges().data(), signal.Edges().size());
        t.Finish(signal.Here() + 1);
        return t;
    }();
    EXPECT_EQ(raw.GlitchCount(), 1u);
    ASSERT_EQ(raw.FirstGlitches().size(), 1u);
    EXPECT_EQ(raw.FirstGlitches()[0].sample, glitchAt);
    EXPECT_EQ(raw.FirstGlitches()[0].width, 1u);
    EXPECT_EQ(raw.Packets(), 1u);
    EXPECT_EQ(raw.BrokenPackets(), 1u);

    // At 1 MHz a sample is 1 µs, so this drops pulses of up to 4 µs.
    GlitchFilter filter(4);
    const std::vector<std::uint64_t> kept = FilterInBatches(signal.Edges(), 4, 64, &filter);
    timing::TimingAnalyzer clean(signal.SampleRate());
    clean.Feed(kept.data(), kept.size());
    clean.Finish(signal.Here() + 1);
    EXPECT_EQ(filter.Dropped(), 1u);
    EXPECT_EQ(filter.WidestDropped(), 1u);
    EXPECT_EQ(clean.GlitchCount(), 0u);
    EXPECT_EQ(clean.Packets(), 2u);
    EXPECT_EQ(clean.BrokenPackets(), 0u);

    // Frames of kind 2 stand for packets read in full, one each, so a packet that broke midway
    // adds nothing.
    auto count = [](const DecodeResult& r) {
        U64 n = 0;
        for (const FrameView& f : r.FrameViews()) n += f.kind == 2 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(Decode(signal)), 1u);
    auto capture = signal.ToCapture();
    capture->SetEdgeTap(std::make_shared<FilterTap>(4));
    EXPECT_EQ(count(Decode(capture)), 2u);
}

// A one bit of 60 | 57 µs whose second half opens with a 4 µs level and a
// 1 µs dip: ignoring pulses up to 4 µs measures the bit as it was sent.
TEST(GlitchFilter, ADipInAHalfBitLeavesTheHalfItWasIn) {
    DccSignal signal(1'000'000);
    signal.Half(200).Ones(17).Halves({60, 4, 1, 52}).Ones(2).Zero().Byte(0xFF).Zero().Byte(0x00);
    signal.Zero().Byte(0xFF).One().Half(200);
    const std::vector<std::uint64_t> kept = FilterInBatches(signal.Edges(), 4, 5);
    timing::TimingAnalyzer t(signal.SampleRate());
    t.Feed(kept.data(), kept.size());
    t.Finish(signal.Here() + 1);
    EXPECT_EQ(t.Packets(), 1u);
    EXPECT_EQ(t.BrokenPackets(), 0u);
    EXPECT_EQ(t.One().stats.Max(), 60u);
    EXPECT_EQ(t.One().stats.Min(), 57u);
    EXPECT_EQ(t.OneSkew().widths.stats.Max(), 3u);
}

}  // namespace
