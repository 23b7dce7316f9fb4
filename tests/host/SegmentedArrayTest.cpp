// The storage behind captures and results: slots that never move, blocks and
// directory pages allocated on first use and freed in order once released.
// Two-item blocks make a directory page 8192 items, so pages are crossed and
// freed here without gigabytes.
#include <gtest/gtest.h>

#include <vector>

#include "host/src/SegmentedArray.h"

namespace {

using Tiny = SegmentedArray<U64, 1>;
constexpr U64 PageItems = Tiny::BlockSize * Tiny::PageSize;

TEST(SegmentedArray, SlotsAcrossPagesReadBackAndReleaseInOrder) {
    Tiny array;
    const U64 count = 3 * PageItems + 5;
    for (U64 i = 0; i < count; ++i) array.Slot(i) = i * 7;
    for (U64 i = 0; i < count; i += 997) ASSERT_EQ(array.At(i), i * 7) << i;
    EXPECT_EQ(array.At(count - 1), (count - 1) * 7);

    // Release the first page and a half, block by block: what is left is intact.
    const U64 releasedBlocks = (PageItems + PageItems / 2) / Tiny::BlockSize;
    for (U64 b = 0; b < releasedBlocks; ++b) array.Release(b);
    for (U64 i = releasedBlocks * Tiny::BlockSize; i < count; i += 499) {
        ASSERT_EQ(array.At(i), i * 7) << i;
    }

    // The writer goes on past what was freed.
    for (U64 i = count; i < count + PageItems; ++i) array.Slot(i) = i;
    EXPECT_EQ(array.At(count + PageItems - 1), count + PageItems - 1);
}

// A reader that releases what it has read while the writer goes on: the
// writer's next blocks are the released ones (no fresh memory from the
// system), at most two kept; every value reads back as written last.
TEST(SegmentedArray, ReleasedBlocksAreFilledAgainByTheWriter) {
    Tiny array;
    for (U64 i = 0; i < 10; ++i) array.Slot(i) = i;
    const U64* first = &array.At(0);
    const U64* second = &array.At(Tiny::BlockSize);
    for (U64 b = 0; b < 3; ++b) array.Release(b);  // the third is freed: two are kept

    std::vector<const U64*> blocks;
    for (U64 i = 10; i < 10 + 3 * Tiny::BlockSize; ++i) {
        array.Slot(i) = 1000 + i;
        if (i % Tiny::BlockSize == 0) blocks.push_back(&array.At(i));
    }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE((blocks[0] == first && blocks[1] == second) ||
                (blocks[0] == second && blocks[1] == first));
    EXPECT_NE(blocks[2], first);
    EXPECT_NE(blocks[2], second);
    for (U64 i = 3 * Tiny::BlockSize; i < 10; ++i) EXPECT_EQ(array.At(i), i);
    for (U64 i = 10; i < 10 + 3 * Tiny::BlockSize; ++i) EXPECT_EQ(array.At(i), 1000 + i);

    // Released again and kept when the array goes: nothing leaks (ASan's run).
    for (U64 b = 3; b < 6; ++b) array.Release(b);
}

}  // namespace
