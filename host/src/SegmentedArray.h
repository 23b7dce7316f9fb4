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
        for (std::size_t i = 0; i < DirectorySize; ++i) {
            T* block = directory[i].load(std::memory_order_relaxed);
            if (block == nullptr) break;  // blocks are allocated in order
            delete[] block;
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
        }
        return block[index & BlockMask];
    }

    // Reader: index must be below a count published after the slot was written.
    const T& At(U64 index) const { return Block(index >> BlockShift)[index & BlockMask]; }

    // Reader: the block holding indices [blockIndex * BlockSize, ...).
    const T* Block(U64 blockIndex) const {
        return directory[blockIndex].load(std::memory_order_acquire);
    }

private:
    std::unique_ptr<std::atomic<T*>[]> directory;
};
