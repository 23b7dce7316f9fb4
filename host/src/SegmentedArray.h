// Append-only storage whose elements never move: blocks allocated on first
// use, found through a two-level directory whose pages are allocated on first
// use too, so an empty array costs one small table and no limit is reached by
// any capture a machine can hold. One writer fills slots; readers on other
// threads read slots below a count the owner publishes with release ordering
// (and reads with acquire), so no lock is needed on either side.
//
// A released block is kept as a spare (two at most) for the writer's next new
// one: a writer a few blocks ahead of a reader that releases what it has read
// goes on in the same memory, where fresh blocks would cost a page fault a
// page and their freeing an unmap that interrupts every thread of the process.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

#include "analyzer/AnalyzerTypes.h"

template <typename T, unsigned BlockShift>
class SegmentedArray {
public:
    static constexpr U64 BlockSize = U64{1} << BlockShift;
    static constexpr U64 BlockMask = BlockSize - 1;
    // 512 pages of 4Ki blocks: 2^21 blocks, and a 4 KiB table to start with.
    static constexpr unsigned PageShift = 12;
    static constexpr U64 PageSize = U64{1} << PageShift;
    static constexpr U64 PageCount = 512;
    static constexpr U64 Capacity = BlockSize * PageSize * PageCount;

    SegmentedArray() = default;
    SegmentedArray(const SegmentedArray&) = delete;
    SegmentedArray& operator=(const SegmentedArray&) = delete;
    ~SegmentedArray() {
        for (std::atomic<T*>& spare : spares) DeleteBlock(spare.load(std::memory_order_relaxed));
        for (std::atomic<Page*>& entry : pages) {
            Page* page = entry.load(std::memory_order_relaxed);
            if (page == nullptr) continue;
            for (std::atomic<T*>& block : page->blocks)
                DeleteBlock(block.load(std::memory_order_relaxed));
            delete page;
        }
    }

    // Writer only. The slot for index (index < Capacity); allocates its block
    // (and the block's page) the first time it is touched.
    T& Slot(U64 index) {
        std::atomic<T*>& entry = WriterEntry(index >> BlockShift);
        T* block = entry.load(std::memory_order_relaxed);
        if (block == nullptr) {
            block = TakeSpare();
            if (block == nullptr) block = NewBlock();
            entry.store(block, std::memory_order_release);
        }
        return block[index & BlockMask];
    }

    // Writer only: the first slot of the block holding index, allocated if new.
    // A writer filling slots in order keeps it for the block's BlockSize slots.
    T* WriterBlock(U64 index) { return &Slot(index & ~BlockMask); }

    // Reader: index must be below a count published after the slot was written.
    const T& At(U64 index) const { return Block(index >> BlockShift)[index & BlockMask]; }

    // Reader: the block holding indices [blockIndex * BlockSize, ...).
    const T* Block(U64 blockIndex) const {
        const Page* page = pages[blockIndex >> PageShift].load(std::memory_order_acquire);
        return page->blocks[blockIndex & (PageSize - 1)].load(std::memory_order_acquire);
    }

    // Frees a block no reader will touch again (the owner makes sure of that)
    // and the writer has filled; its slots must not be written again. Blocks
    // are released in order, so the last block of a page frees the page.
    void Release(U64 blockIndex) {
        std::atomic<Page*>& pageEntry = pages[blockIndex >> PageShift];
        Page* page = pageEntry.load(std::memory_order_acquire);
        if (page == nullptr) return;
        KeepOrDelete(page->blocks[blockIndex & (PageSize - 1)].exchange(nullptr,
                                                                        std::memory_order_acq_rel));
        if ((blockIndex & (PageSize - 1)) == PageSize - 1) {
            delete pageEntry.exchange(nullptr, std::memory_order_acq_rel);
        }
    }

private:
    // Elements that are only ever copied in and out (implicit-lifetime types)
    // live in raw memory: a new block would otherwise run a constructor for
    // each of its slots, every one of which is assigned before it is read.
    static constexpr bool RawBlocks =
        std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

    static T* NewBlock() {
        if constexpr (RawBlocks) {
            return static_cast<T*>(::operator new(sizeof(T) * BlockSize, std::align_val_t{alignof(T)}));
        } else {
            return new T[BlockSize];
        }
    }
    static void DeleteBlock(T* block) {
        if (block == nullptr) return;
        if constexpr (RawBlocks) {
            ::operator delete(block, std::align_val_t{alignof(T)});
        } else {
            delete[] block;
        }
    }

    // The releasing side (any one thread at a time) and the writer meet here.
    void KeepOrDelete(T* block) {
        if (block == nullptr) return;
        for (std::atomic<T*>& spare : spares) {
            T* empty = nullptr;
            if (spare.compare_exchange_strong(empty, block, std::memory_order_release,
                                              std::memory_order_relaxed)) {
                return;
            }
        }
        DeleteBlock(block);
    }
    // Writer: a released block to fill again (its old contents are overwritten
    // slot by slot before they are read), or null.
    T* TakeSpare() {
        for (std::atomic<T*>& spare : spares) {
            if (spare.load(std::memory_order_relaxed) == nullptr) continue;
            if (T* block = spare.exchange(nullptr, std::memory_order_acquire)) return block;
        }
        return nullptr;
    }

    struct Page {
        std::array<std::atomic<T*>, PageSize> blocks{};
    };

    std::atomic<T*>& WriterEntry(U64 blockIndex) {
        std::atomic<Page*>& pageEntry = pages[blockIndex >> PageShift];
        Page* page = pageEntry.load(std::memory_order_relaxed);
        if (page == nullptr) {
            page = new Page();
            pageEntry.store(page, std::memory_order_release);
        }
        return page->blocks[blockIndex & (PageSize - 1)];
    }

    std::array<std::atomic<Page*>, PageCount> pages{};
    std::array<std::atomic<T*>, 2> spares{};
};
