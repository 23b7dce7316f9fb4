// Edge extraction from raw samples, checked against a plain per-sample scan:
// every unit size, every scan, random and sparse data, cut at every position.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "capture/EdgeExtractor.h"

namespace {

using capture::EdgeExtractor;
using Method = EdgeExtractor::Method;

struct Scan {
    bool started = false;
    BitState initial = BitLow;
    std::vector<U64> edges;
    U64 samples = 0;
    bool operator==(const Scan&) const = default;
};

// The obvious way: one sample at a time.
Scan Reference(const std::vector<U8>& bytes, unsigned unitSize, unsigned channel) {
    Scan scan;
    bool previous = false;
    for (std::size_t s = 0; (s + 1) * unitSize <= bytes.size(); ++s) {
        const bool level = (bytes[s * unitSize + channel / 8] >> (channel % 8)) & 1;
        if (s == 0) scan.initial = level ? BitHigh : BitLow;
        else if (level != previous) scan.edges.push_back(s);
        previous = level;
        scan.samples = s + 1;
    }
    scan.started = scan.samples > 0;
    return scan;
}

// Feeds the bytes cut at the given offsets (ascending).
Scan Extract(const std::vector<U8>& bytes, unsigned unitSize, unsigned channel, Method method,
             const std::vector<std::size_t>& cuts = {}) {
    EdgeExtractor extractor(unitSize, channel, method);
    Scan scan;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (std::size_t to : ends) {
        std::vector<U64> out(extractor.MaxEdges(to - from));
        const std::size_t n = extractor.Extract(bytes.data() + from, to - from, out.data());
        EXPECT_LE(n, out.size());
        scan.edges.insert(scan.edges.end(), out.begin(), out.begin() + n);
        from = to;
    }
    scan.started = extractor.Started();
    scan.initial = extractor.InitialLevel();
    scan.samples = extractor.SampleCount();
    EXPECT_EQ(extractor.PendingBytes(), bytes.size() % unitSize);
    if (extractor.Started()) {
        const bool last = (scan.edges.size() % 2 != 0) != (scan.initial == BitHigh);
        EXPECT_EQ(extractor.Level(), last ? BitHigh : BitLow);
    }
    return scan;
}

std::vector<U8> RandomBytes(std::size_t count, std::mt19937_64& random) {
    std::vector<U8> bytes(count);
    for (U8& b : bytes) b = static_cast<U8>(random());
    return bytes;
}

// The channel holds for runs of 1 to 150 samples, like a DCC signal at
// 1 MHz; every other bit is noise, so a scan that looks at whole bytes fails.
std::vector<U8> SparseBytes(std::size_t samples, unsigned unitSize, unsigned channel,
                            std::mt19937_64& random) {
    std::vector<U8> bytes = RandomBytes(samples * unitSize, random);
    bool level = random() & 1;
    std::size_t left = 0;
    for (std::size_t s = 0; s < samples; ++s) {
        if (left == 0) {
            left = 1 + random() % 150;
            level = !level;
        }
        --left;
        U8& byte = bytes[s * unitSize + channel / 8];
        byte = static_cast<U8>((byte & ~(1u << (channel % 8))) | (unsigned{level} << (channel % 8)));
    }
    return bytes;
}

struct Case {
    unsigned unitSize;
    unsigned channel;
};

const Case Cases[] = {{1, 0}, {1, 5}, {1, 7}, {2, 0}, {2, 9},  {2, 15}, {3, 17}, {4, 0},
                      {4, 13}, {4, 31}, {5, 38}, {6, 2}, {7, 55}, {8, 0}, {8, 42}, {8, 63}};
const Method Methods[] = {Method::Fastest, Method::Portable, Method::PerSample};

std::string Describe(const Case& c, Method m) {
    return "unit size " + std::to_string(c.unitSize) + ", channel " + std::to_string(c.channel) +
           ", method " + std::to_string(static_cast<int>(m));
}

TEST(EdgeExtractor, MatchesThePerSampleScanInOnePiece) {
    std::mt19937_64 random(1);
    for (const Case& c : Cases) {
        // Long enough for many 64-sample blocks plus a tail.
        const std::vector<std::vector<U8>> inputs = {
            RandomBytes(1000 * c.unitSize + 3, random),
            SparseBytes(20000 + 17, c.unitSize, c.channel, random),
            std::vector<U8>(640 * c.unitSize, 0xFF), std::vector<U8>(640 * c.unitSize, 0)};
        for (Method m : Methods) {
            for (const auto& bytes : inputs) {
                EXPECT_EQ(Extract(bytes, c.unitSize, c.channel, m),
                          Reference(bytes, c.unitSize, c.channel))
                    << Describe(c, m);
            }
        }
    }
}

// A stream cut at any byte, inside a sample or a 64-sample block, gives
// the same edges as one piece.
TEST(EdgeExtractor, ExactAtEveryCutPosition) {
    std::mt19937_64 random(2);
    for (const Case& c : Cases) {
        const std::vector<U8> noisy = RandomBytes(200 * c.unitSize + 1, random);
        const std::vector<U8> sparse = SparseBytes(200, c.unitSize, c.channel, random);
        for (const auto* bytes : {&noisy, &sparse}) {
            const Scan whole = Reference(*bytes, c.unitSize, c.channel);
            for (Method m : Methods) {
                for (std::size_t cut = 0; cut <= bytes->size(); ++cut) {
                    ASSERT_EQ(Extract(*bytes, c.unitSize, c.channel, m, {cut}), whole)
                        << Describe(c, m) << ", cut at byte " << cut;
                }
            }
        }
    }
}

TEST(EdgeExtractor, ExactWithManySmallAndEmptyPieces) {
    std::mt19937_64 random(3);
    for (const Case& c : Cases) {
        const std::vector<U8> bytes = SparseBytes(5000, c.unitSize, c.channel, random);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < bytes.size(); at += random() % (3 * 64 * c.unitSize)) {
            cuts.push_back(at);
            if (random() % 4 == 0) cuts.push_back(at);  // an empty piece
        }
        for (Method m : Methods) {
            EXPECT_EQ(Extract(bytes, c.unitSize, c.channel, m, cuts),
                      Reference(bytes, c.unitSize, c.channel))
                << Describe(c, m);
        }
    }
}

// Edges a block apart and at the first sample of a block: the carry of the
// level from one block to the next.
TEST(EdgeExtractor, EdgesOnBlockBoundaries) {
    std::vector<U8> bytes(64 * 5, 0);
    for (std::size_t s = 64; s < 128; ++s) bytes[s] = 1;  // high for exactly one block
    bytes[191] = 1;                                       // last sample of a block
    bytes[192] = 0;
    for (std::size_t s = 193; s < bytes.size(); ++s) bytes[s] = 1;
    for (Method m : Methods) {
        const Scan scan = Extract(bytes, 1, 0, m);
        EXPECT_EQ(scan.edges, (std::vector<U64>{64, 128, 191, 192, 193})) << static_cast<int>(m);
        EXPECT_EQ(scan.initial, BitLow);
    }
}

TEST(EdgeExtractor, NoSampleYet) {
    EdgeExtractor extractor(4, 3);
    U64 edges[2];
    const U8 bytes[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(extractor.Extract(bytes, 0, edges), 0u);
    EXPECT_EQ(extractor.Extract(bytes, 3, edges), 0u);
    EXPECT_FALSE(extractor.Started());
    EXPECT_EQ(extractor.PendingBytes(), 3u);
    EXPECT_EQ(extractor.SampleCount(), 0u);
    EXPECT_EQ(extractor.Extract(bytes, 1, edges), 0u);  // completes the sample
    EXPECT_TRUE(extractor.Started());
    EXPECT_EQ(extractor.InitialLevel(), BitHigh);
}

TEST(EdgeExtractor, RefusesImpossibleLayouts) {
    EXPECT_THROW(EdgeExtractor(0, 0), std::invalid_argument);
    EXPECT_THROW(EdgeExtractor(9, 0), std::invalid_argument);
    EXPECT_THROW(EdgeExtractor(1, 8), std::invalid_argument);
    EXPECT_THROW(EdgeExtractor(2, 16), std::invalid_argument);
    EXPECT_NO_THROW(EdgeExtractor(8, 63));
}

}  // namespace
