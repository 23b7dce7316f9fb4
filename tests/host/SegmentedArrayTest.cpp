// The storage behind captures and results: slots that never move, blocks and
// directory pages allocated on first use and freed in order once released.
// Two-item blocks make a directory page 8192 items, so pages are crossed and
// freed here without gigabytes.
#include <gtest/gtest.h>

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

}  // namespace
