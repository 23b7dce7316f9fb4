// Captures as the host stores them, and the simulated-channel descriptor that
// becomes one.
#include <gtest/gtest.h>

#include <vector>

#include "analyzer/SimulationChannelDescriptor.h"
#include "hostside/Capture.h"
#include "hostside/HostError.h"
#include "hostside/SimulationAccess.h"

using hostside::Capture;
using hostside::HostError;

namespace {

// Checks edges that are appended to a capture and edges that a simulated channel produces by
// advancing and toggling. Captures are read back edge by edge and compared with the input, after
// refused batches as well as accepted ones. Positions must lie above 0 and strictly increase, and
// nothing is taken after completion. A simulated edge at the current sample is held back until the
// channel advances, since another toggle there would cancel it.
std::vector<U64> EdgesOf(const Capture& capture) {
    std::vector<U64> edges;
    for (U64 i = 0; i < capture.EdgeCount(); ++i) edges.push_back(capture.Edge(i));
    return edges;
}

// A batch is judged as a whole before it is stored. In 30, 40, 35 two good edges come before the
// bad one, and keeping those two would already break the comparison.
TEST(Capture, RejectedBatchesStoreNothing) {
    struct Case {
        const char* what;
        std::vector<U64> batch;
    };
    const Case cases[] = {
        {"an edge at sample 0", {0}},
        {"an edge not after the stored ones", {20}},
        {"an edge before the stored ones", {15}},
        {"a repeated edge inside the batch", {30, 31, 31}},
        {"a decreasing edge at the end of the batch", {30, 40, 35}},
    };
    for (const Case& c : cases) {
        Capture capture(1'000'000, BitLow);
        capture.AppendEdges(std::vector<U64>{10, 20}.data(), 2);
        EXPECT_THROW(capture.AppendEdges(c.batch.data(), c.batch.size()), HostError) << c.what;
        EXPECT_EQ(EdgesOf(capture), (std::vector<U64>{10, 20})) << c.what;
        // The length is one past the last edge: 20 + 1.
        EXPECT_EQ(capture.TotalSamples(), 21u) << c.what;
        capture.AppendEdge(21);  // the capture still takes good edges
        EXPECT_EQ(capture.EdgeCount(), 3u) << c.what;
    }
    Capture capture(1'000'000, BitLow);
    // Null is refused when the count says there are edges to read, and accepted as an empty batch
    // when the count is 0.
    EXPECT_THROW(capture.AppendEdges(nullptr, 3), HostError);
    capture.AppendEdges(nullptr, 0);
    EXPECT_EQ(capture.EdgeCount(), 0u);
    EXPECT_THROW(capture.Edge(0), HostError);
}

TEST(Capture, EdgesSurviveBlockBoundariesWhetherAppendedInBulkOrOneByOne) {
    const U64 count = 2 * 65536 + 7;
    std::vector<U64> edges;
    // The positions run from 1, as 0 would be refused, to 3 * 131078 + 1 = 393235.
    for (U64 i = 0; i < count; ++i) edges.push_back(3 * i + 1);

    Capture bulk(1'000'000, BitHigh);
    // This stops one edge short of a block of 65536, so the next call has to fill the old block
    // before it opens new ones.
    bulk.AppendEdges(edges.data(), 65535);
    bulk.AppendEdges(edges.data() + 65535, count - 65535);  // this call crosses two boundaries
    Capture single(1'000'000, BitHigh);
    for (U64 edge : edges) single.AppendEdge(edge);

    EXPECT_EQ(EdgesOf(bulk), edges);
    EXPECT_EQ(EdgesOf(single), edges);
    EXPECT_EQ(bulk.TotalSamples(), edges.back() + 1);
}

TEST(Capture, LengthLevelAndCompletion) {
    Capture capture(2'000'000, BitHigh);
    EXPECT_EQ(capture.SampleRate(), 2'000'000u);
    EXPECT_EQ(capture.InitialLevel(), BitHigh);
    // The level at the end is the initial one flipped once per edge: high with none, low after
    // one, high again after two.
    EXPECT_EQ(capture.LevelAtEnd(), BitHigh);
    capture.AppendEdge(5);
    EXPECT_EQ(capture.LevelAtEnd(), BitLow);
    capture.AppendEdge(9);
    EXPECT_EQ(capture.LevelAtEnd(), BitHigh);

    capture.ExtendTo(100);
    capture.ExtendTo(50);  // never shrinks
    EXPECT_EQ(capture.TotalSamples(), 100u);
    capture.AppendEdge(12);  // an edge inside the known length leaves it alone
    EXPECT_EQ(capture.TotalSamples(), 100u);

    EXPECT_FALSE(capture.IsComplete());
    // Fail completes the capture as well as marking it damaged, and the first reason given is the
    // one kept.
    capture.Fail("truncated at byte 4096");
    capture.Fail("a later fault");
    EXPECT_TRUE(capture.IsComplete());
    EXPECT_TRUE(capture.IsDamaged());
    EXPECT_EQ(capture.DamageReason(), "truncated at byte 4096");
    EXPECT_THROW(capture.AppendEdge(200), HostError);  // nothing comes after completion
    EXPECT_EQ(capture.EdgeCount(), 3u);
}

// A descriptor driven by a script: 'A<n>' advances n samples, 'T' transitions.
struct Step {
    char op;
    // Stays 0 for 'T', which does not read it.
    U32 samples = 0;
};

TEST(SimulationDescriptor, TransitionsBecomeEdges) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        BitState initial;        // as the host reads it
        std::vector<U64> edges;  // taken after the script
    };
    const Case cases[] = {
        {"plain transitions", {{'A', 10}, {'T'}, {'A', 5}, {'T'}, {'A', 1}}, BitHigh, {10, 15}},
        {"a transition at sample 0 changes the start level",
         {{'T'}, {'A', 4}, {'T'}, {'A', 1}},
         BitLow,
         {4}},
        {"two at sample 0 cancel", {{'T'}, {'T'}, {'A', 3}}, BitHigh, {}},
        {"two at one sample cancel",
         {{'A', 3}, {'T'}, {'T'}, {'A', 2}, {'T'}, {'A', 1}},
         BitHigh,
         {5}},
        {"an edge at the current sample waits", {{'A', 3}, {'T'}, {'A', 2}, {'T'}}, BitHigh, {3}},
    };
    for (const Case& c : cases) {
        SimulationChannelDescriptor descriptor;
        Channel channel(1, 2, DigitalChannel);
        descriptor.SetChannel(channel);
        descriptor.SetSampleRate(1'000'000);
        // A toggle at sample 0 turns this high start into low and yields no edge, as the expected
        // lists show; a second toggle there turns it back.
        descriptor.SetInitialBitState(BitHigh);
        for (const Step& step : c.steps) {
            if (step.op == 'A') descriptor.Advance(step.samples);
            if (step.op == 'T') descriptor.Transition();
        }
        std::vector<U64> edges;
        // Taken while the last toggle may still be pending. In the last case the toggles are at 3
        // and 5 and the script ends at 5, so 3 alone comes out.
        SimulationAccess::TakeEdges(descriptor, edges);
        EXPECT_EQ(SimulationAccess::InitialLevelOf(descriptor), c.initial) << c.what;
        EXPECT_EQ(edges, c.edges) << c.what;
        EXPECT_EQ(SimulationAccess::ChannelOf(descriptor), channel);
        EXPECT_EQ(SimulationAccess::SampleRateOf(descriptor), 1'000'000u);
    }
}

TEST(SimulationDescriptor, TakingEdgesInRoundsLosesAndRepeatsNothing) {
    SimulationChannelDescriptor descriptor;
    std::vector<U64> taken;
    descriptor.Advance(7);
    descriptor.Transition();
    SimulationAccess::TakeEdges(descriptor, taken);
    EXPECT_TRUE(taken.empty());  // 7 is still the current sample
    descriptor.Transition();     // ...so this cancels it
    descriptor.Advance(1);
    descriptor.Transition();
    descriptor.Advance(2);
    // The channel has moved on to 10, so the edge at 8 is settled and comes out now. The toggle at
    // 10 that follows has to wait for the next advance.
    SimulationAccess::TakeEdges(descriptor, taken);
    descriptor.Transition();
    descriptor.Advance(1);
    SimulationAccess::TakeEdges(descriptor, taken);
    // Edges are appended to the vector and handed over once, so this repeated call adds nothing.
    SimulationAccess::TakeEdges(descriptor, taken);
    EXPECT_EQ(taken, (std::vector<U64>{8, 10}));
    EXPECT_EQ(descriptor.GetCurrentSampleNumber(), 11u);
    EXPECT_EQ(SimulationAccess::CurrentSampleOf(descriptor), 11u);
}

}  // namespace
