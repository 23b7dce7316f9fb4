// The hand-over of measurements from the edge tap to the writers: a marker
// finds its own record, records of markers nobody asks for are passed over,
// records wait across blocks for a consumer far behind, and past a limit
// they are dropped and counted rather than waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "timing/FaultLog.h"

namespace {

using timing::FaultLog;
using timing::FaultRecord;

FaultRecord At(std::uint64_t sample, std::uint32_t type, double us = 0) {
    FaultRecord r;
    r.sample = sample;
    r.markerType = type;
    r.count = 1;
    r.us[0] = us;
    return r;
}

TEST(FaultLog, MarkersFindTheirRecordsAndPassOverThoseNobodyAskedFor) {
    FaultLog log(1'000'000);
    log.Push(At(100, 3, 50));    // a filtered-out packet's marker
    log.Push(At(1'000, 3, 86));  // out of profile at the second half's middle...
    log.Push(At(971, 7, 8));     // ...then bit timing at its opening edge
    log.Push(At(90'000, 9, 71));
    FaultRecord r;
    EXPECT_FALSE(log.Take(500, 9, r));  // a checksum error: nothing measured
    ASSERT_TRUE(log.Take(1'000, 3, r));
    EXPECT_EQ(r.us[0], 86);
    ASSERT_TRUE(log.Take(971, 7, r));
    EXPECT_EQ(r.us[0], 8);
    EXPECT_FALSE(log.Take(971, 7, r));  // taken once
    ASSERT_TRUE(log.Take(90'000, 9, r));
    EXPECT_EQ(r.us[0], 71);
}

TEST(FaultLog, RecordsWaitAcrossBlocksUpToALimitThenAreDroppedAndCounted) {
    FaultLog log(1'000'000);
    constexpr std::uint64_t Apart = 100'000;  // 100 ms: each record stale to the next
    // The reader far ahead: every record waits, block after block.
    const std::uint64_t waiting = FaultLog::MaxWaiting;
    for (std::uint64_t i = 0; i < waiting + 5; ++i) log.Push(At(i * Apart, 3, double(i)));
    EXPECT_EQ(log.Dropped(), 5u);
    FaultRecord r;
    // Taken in order, across block boundaries, each the one pushed.
    for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, FaultLog::BlockRecords - 1,
                            FaultLog::BlockRecords, 3 * FaultLog::BlockRecords + 7}) {
        ASSERT_TRUE(log.Take(i * Apart, 3, r)) << i;
        EXPECT_EQ(r.us[0], double(i));
    }
    log.Push(At(waiting * Apart, 3, 1));  // taking made room
    EXPECT_EQ(log.Dropped(), 5u);
    ASSERT_TRUE(log.Take((waiting - 1) * Apart, 3, r));  // the stale rest passed over
    EXPECT_EQ(r.us[0], double(waiting - 1));
    ASSERT_TRUE(log.Take(waiting * Apart, 3, r));
    EXPECT_FALSE(log.Take(waiting * Apart, 3, r));
}

TEST(FaultLog, TheLeadInEndsWhereSet) {
    FaultLog log(1'000'000);
    EXPECT_TRUE(log.InLeadIn(123'456'789));  // no complete preamble yet
    log.SetLeadInEnd(5'000);
    EXPECT_TRUE(log.InLeadIn(4'999));
    EXPECT_FALSE(log.InLeadIn(5'000));
}

TEST(FaultLog, OneProducerAndOneConsumerOnTwoThreads) {
    FaultLog log(1'000'000);
    constexpr std::uint64_t Records = 600'000;  // past the limit, if the consumer lags
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint64_t i = 1; i <= Records; ++i) {
            log.Push(At(i * 100, 3, static_cast<double>(i)));
        }
        done.store(true);
    });
    // Each record is taken whole, or was dropped because too many waited.
    std::uint64_t taken = 0;
    for (std::uint64_t i = 1; i <= Records; ++i) {
        FaultRecord r;
        bool found = false;
        for (;;) {
            const bool finished = done.load();
            if ((found = log.Take(i * 100, 3, r)) || finished) break;
            std::this_thread::yield();
        }
        if (found && r.us[0] == static_cast<double>(i)) ++taken;
    }
    producer.join();
    EXPECT_EQ(taken + log.Dropped(), Records);
}

}  // namespace

namespace {

// The reader far ahead of the writers: between batches it waits for them, so
// nothing is dropped; with nobody taking, it waits a moment and goes on.
TEST(FaultLog, AProducerFarAheadWaitsForTheConsumerButNeverForever) {
    FaultLog alone(1'000'000);
    for (std::uint64_t i = 0; i <= FaultLog::MaxWaiting / 2; ++i) alone.Push(At(i * 100, 3));
    alone.AwaitRoom();  // returns: no marker will ever come
    alone.AwaitRoom();  // and at once, nothing having moved

    FaultLog log(1'000'000);
    constexpr std::uint64_t Records = 3 * FaultLog::MaxWaiting;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint64_t i = 1; i <= Records; ++i) {
            if (i % 1024 == 0) log.AwaitRoom();  // a batch of edges
            log.Push(At(i * 100, 3, static_cast<double>(i)));
        }
        done.store(true);
    });
    std::uint64_t taken = 0;
    FaultRecord r;
    for (std::uint64_t i = 1; i <= Records; ++i) {
        for (bool finished = false; !finished; std::this_thread::yield()) {
            finished = done.load();
            if (log.Take(i * 100, 3, r)) {
                taken += r.us[0] == static_cast<double>(i);
                break;
            }
        }
    }
    producer.join();
    EXPECT_EQ(taken, Records);
    EXPECT_EQ(log.Dropped(), 0u);
}

}  // namespace
