// The window's edges and glitches as the run gathers them for a page: what
// the page is told must give the signal's level everywhere outside a dense
// block, count every edge, and stay within the budget, whether the window's
// length was known before the edges came or the columns had to widen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "view/EdgeSummary.h"
#include "view/GlitchSummary.h"

namespace {

std::vector<std::uint64_t> Decoded(const view::SummarisedEdges& result, std::uint64_t origin) {
    std::vector<std::uint64_t> edges;
    const std::string& bytes = result.stream.Bytes();
    std::uint64_t previous = origin;
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        previous += value;
        edges.push_back(previous);
    }
    return edges;
}

// Quiet stretches with a few edges, and bursts that toggle every sample or two.
std::vector<std::uint64_t> BurstySignal(std::uint64_t length, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> edges;
    std::uint64_t at = 1;
    while (at < length) {
        const bool burst = random() % 4 == 0;
        const std::uint64_t count = burst ? 200 + random() % 3000 : 1 + random() % 20;
        for (std::uint64_t k = 0; k < count && at < length; ++k) {
            edges.push_back(at);
            at += burst ? 1 + random() % 2 : 20 + random() % 400;
        }
    }
    return edges;
}

struct Window {
    std::uint64_t first, end;
};

// Every sample the page can tell the level of (outside the dense blocks) has
// as many edges before it, modulo two, as the signal; the blocks and kept
// edges together count every edge inside.
void ExpectFaithful(const std::vector<std::uint64_t>& signal, Window window,
                    const view::EdgeSummary& summary, const view::EdgeBudget& budget) {
    std::vector<std::uint64_t> inside;
    std::uint64_t before = 0;
    for (const std::uint64_t edge : signal) {
        if (edge <= window.first) ++before;
        if (edge > window.first && edge < window.end) inside.push_back(edge);
    }
    ASSERT_EQ(summary.Count(), inside.size());
    ASSERT_EQ(summary.UpToFirst(), before);
    const std::uint64_t origin = window.first > 5 ? window.first - 5 : 0;
    const view::SummarisedEdges result = summary.Result(origin, window.end);
    const std::vector<std::uint64_t> kept = Decoded(result, origin);
    ASSERT_EQ(kept.size(), result.kept);
    if (inside.size() <= budget.edgesAtMost) {
        EXPECT_EQ(kept, inside);
        EXPECT_TRUE(result.dense.empty());
        return;
    }
    EXPECT_LE(result.dense.size(), budget.columns);
    EXPECT_LE(kept.size(), budget.edgesAtMost + result.dense.size());
    std::uint64_t counted = kept.size();
    for (const view::DenseBlock& block : result.dense) {
        counted += block.count - block.count % 2;
        EXPECT_GE(block.narrowest, 1u);
        EXPECT_LE(block.narrowest, block.widest);
    }
    EXPECT_EQ(counted, inside.size());
    // The level: at each kept edge (just after it) outside every block.
    std::size_t signalAt = 0, keptAt = 0;
    for (std::uint64_t sample = window.first + 1; sample < window.end; sample += 37) {
        bool inBlock = false;
        for (const view::DenseBlock& block : result.dense) {
            inBlock |= sample >= block.start && sample < block.end;
        }
        while (signalAt < inside.size() && inside[signalAt] <= sample) ++signalAt;
        while (keptAt < kept.size() && kept[keptAt] <= sample) ++keptAt;
        if (inBlock) continue;
        ASSERT_EQ(signalAt % 2, keptAt % 2) << "level wrong at sample " << sample;
    }
}

TEST(WindowSummary, KeepsTheLevelAndEveryEdgeCountedWithTheLengthKnownOrNot) {
    const view::EdgeBudget budget{64, 2048};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::vector<std::uint64_t> signal = BurstySignal(400'000, seed);
        for (const Window window : {Window{0, 400'000}, Window{100'000, 180'000}}) {
            for (const std::uint64_t layoutEnd : {window.end, std::uint64_t{0}}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", window from " +
                             std::to_string(window.first) + ", layout end " +
                             std::to_string(layoutEnd));
                // With no end known, the window is cut where the signal ends.
                std::vector<std::uint64_t> fed;
                for (const std::uint64_t e : signal) {
                    if (layoutEnd != 0 || e < window.end) fed.push_back(e);
                }
                view::EdgeSummary summary(window.first, layoutEnd ? window.end : ~std::uint64_t{0},
                                          layoutEnd, budget);
                // In batches of uneven size, as a reader hands them on.
                for (std::size_t at = 0; at < fed.size();) {
                    const std::size_t count = std::min<std::size_t>(1 + at % 977, fed.size() - at);
                    summary.Add(fed.data() + at, count);
                    at += count;
                }
                ExpectFaithful(fed, window, summary, budget);
            }
        }
    }
}

TEST(WindowSummary, AWindowThatFitsIsKeptEdgeForEdge) {
    const std::vector<std::uint64_t> signal = {3, 10, 11, 40, 41, 42, 90};
    const view::EdgeSummary summary(10, 90, 90, {4, 8});
    view::EdgeSummary gathered = summary;
    gathered.Add(signal.data(), signal.size());
    const view::SummarisedEdges result = gathered.Result(0, 90);
    EXPECT_EQ(Decoded(result, 0), (std::vector<std::uint64_t>{11, 40, 41, 42}));
    EXPECT_EQ(gathered.UpToFirst(), 2u);
    EXPECT_FALSE(gathered.Summarised());
}

// A signal of nothing but one-sample pulses: the memory it costs is the
// budget's, however many edges pass.
TEST(WindowSummary, ASignalTogglingEverySampleIsSummarisedInBoundedBytes) {
    const view::EdgeBudget budget{256, 4096};
    view::EdgeSummary summary(0, ~std::uint64_t{0}, 0, budget);
    std::vector<std::uint64_t> batch(65536);
    std::uint64_t next = 1;
    for (int round = 0; round < 64; ++round) {
        for (std::uint64_t& edge : batch) edge = next++;
        summary.Add(batch.data(), batch.size());
    }
    const view::SummarisedEdges result = summary.Result(0, next);
    EXPECT_EQ(summary.Count(), 64u * 65536u);
    // One block, and the last edge alone in a column of its own once the
    // columns widened for it.
    EXPECT_LE(result.stream.Size(), 16u);
    ASSERT_EQ(result.dense.size(), 1u);
    EXPECT_EQ(result.dense[0].count + result.kept - result.dense[0].count % 2, 64u * 65536u);
    EXPECT_EQ(result.dense[0].narrowest, 1u);
    EXPECT_EQ(result.dense[0].widest, 1u);
}

TEST(WindowSummary, GlitchesPastTheFirstFewAreCountedInColumns) {
    // Window [100, 1100): 10 columns of 100 samples; two glitches kept whole.
    view::GlitchSummary glitches(100, 1100, 1100, 2, 10);
    glitches.Add(50, 10);  // ends before the window
    glitches.Add(95, 10);  // reaches into it
    glitches.Add(150, 2);
    for (std::uint64_t at = 300; at < 500; at += 10) glitches.Add(at, 3);  // columns 2 and 3
    glitches.Add(720, 5);
    glitches.Add(1100, 2);  // past its end
    EXPECT_EQ(glitches.Count(), 23u);
    ASSERT_EQ(glitches.Whole().size(), 2u);
    EXPECT_EQ(glitches.Whole()[0].start, 95u);
    EXPECT_EQ(glitches.Whole()[1].start, 150u);
    const std::vector<view::DenseBlock> blocks = glitches.Counted(1100);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].start, 300u);
    EXPECT_EQ(blocks[0].end, 500u);
    EXPECT_EQ(blocks[0].count, 20u);
    EXPECT_EQ(blocks[1].start, 700u);
    EXPECT_EQ(blocks[1].count, 1u);
    EXPECT_EQ(blocks[1].widest, 5u);

    // With no length known the columns widen, and nothing is lost.
    view::GlitchSummary open(0, ~std::uint64_t{0}, 0, 0, 8);
    for (std::uint64_t at = 1; at < 100000; at += 7) open.Add(at, 1);
    std::uint64_t counted = 0;
    for (const view::DenseBlock& block : open.Counted(100000)) counted += block.count;
    EXPECT_EQ(counted, open.Count());
    EXPECT_LE(open.Counted(100000).size(), 8u);
}

}  // namespace
