// Append-only storage whose elements never move: a fixed directory of block
// pointers, each block allocated on first use. One writer fills slots; readers
// on other threads read slots below a count the owner publishes with release
// ordering (and reads with acquire), so no lock is needed on either side.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "analyzer/AnalyzerTypes.h"

template <typename T, unsigned BlockShift, std::size_t DirectorySize>
class SegmentedArray {
public:
    static constexpr U64 BlockSize = U64{1} << BlockShift;
    static constexpr U64 BlockMask = BlockSize - 1;
    static constexpr U64 Capacity = BlockSize * DirectorySize;

    SegmentedArray() : directory(new std::atomic<T*>[DirectorySize]()) {}
    SegmentedArray(const SegmentedArray&) = delete;
    SegmentedArray& operator=(const SegmentedArray&) = delete;
    ~SegmentedArray() {
        // Blocks are allocated in order; released ones below are null already.
        for (std::size_t i = 0; i < allocated; ++i) {
            delete[] directory[i].load(std::memory_order_relaxed);
        }
    }

    // Writer only. The slot for index (index < Capacity); allocates its block
    // the first time the block is touched.
    T& Slot(U64 index) {
        std::atomic<T*>& entry = directory[index >> BlockShift];
        T* block = entry.load(std::memory_order_relaxed);
        if (block == nullptr) {
            block = new T[BlockSize];
            entry.store(block, std::memory_order_release);
            allocated = (index >> BlockShift) + 1;
        }
        return block[index & BlockMask];
    }

    // Reader: index must be below a count published after the slot was written.
    const T& At(U64 index) const { return Block(index >> BlockShift)[index & BlockMask]; }

    // Reader: the block holding indices [blockIndex * BlockSize, ...).
    const T* Block(U64 blockIndex) const {
        return directory[blockIndex].load(std::memory_order_acquire);
    }

    // Frees a block no reader will touch again (the owner makes sure of that)
    // and the writer has filled; its slots must not be written again.
    void Release(U64 blockIndex) {
        delete[] directory[blockIndex].exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    std::unique_ptr<std::atomic<T*>[]> directory;
    std::size_t allocated = 0;  // writer only: blocks below this were allocated
};
