/*
 * Passes fault records from one producer thread to one consumer thread through a chain of blocks,
 * without a lock. Push fills the newest block and publishes by raising tail; Take walks from read
 * towards tail, and ConsumeTo raises head and hands emptied blocks back through the spare ring,
 * where FreshBlock picks them up. Each of these position counters has a single writer, whose
 * release store pairs with the other side's acquire load. Both threads must be finished before the
 * destructor runs.
 */
#include "timing/FaultLog.h"

#include <chrono>
#include <thread>

namespace timing {
namespace {

// Records a marker may be ahead of (later markers of the same half-bit).
constexpr std::uint64_t LookAhead = 8;

}  // namespace

// writeBlock is declared before read, so it is already set when read copies it. The product is
// taken in 64 bits, as it can exceed 32; 1,000,000 Hz gives 40,000 samples.
FaultLog::FaultLog(std::uint32_t sampleRateHz)
    : writeBlock(new Block),
      read{writeBlock, 0, 0},
      staleAfter(std::uint64_t{sampleRateHz} * StaleAfterUs / 1'000'000) {}

FaultLog::~FaultLog() {
    for (Block* block = read.block; block != nullptr;) {
        Block* next = block->next.load(std::memory_order_acquire);
        delete block;
        block = next;
    }
    // Spare blocks are no longer linked into the chain, so the walk above misses them.
    const std::uint64_t in = spareIn.load(std::memory_order_acquire);
    for (std::uint64_t at = spareOut.load(std::memory_order_acquire); at < in; ++at) {
        delete spare[at % SpareSlots].load(std::memory_order_relaxed);
    }
}

FaultLog::Block* FaultLog::FreshBlock() {
    const std::uint64_t out = spareOut.load(std::memory_order_relaxed);
    if (out < spareIn.load(std::memory_order_acquire)) {
        Block* block = spare[out % SpareSlots].load(std::memory_order_relaxed);
        spareOut.store(out + 1, std::memory_order_release);
        return block;
    }
    return new Block;  // more records waiting than ever before
}

void FaultLog::Push(const FaultRecord& record) {
    const std::uint64_t at = tail.load(std::memory_order_relaxed);
    if (at - head.load(std::memory_order_acquire) >= MaxWaiting) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // A new block is linked only when a record needs it, so a full last block may have no next
    // yet. The link precedes the store to tail, which lets Step follow it without a null check.
    if (writeIndex == BlockRecords) {
        Block* block = FreshBlock();
        writeBlock->next.store(block, std::memory_order_release);
        writeBlock = block;
        writeIndex = 0;
    }
    writeBlock->records[writeIndex++] = record;
    tail.store(at + 1, std::memory_order_release);
}

void FaultLog::AwaitRoom() {
    using Clock = std::chrono::steady_clock;
    constexpr auto Patience = std::chrono::milliseconds(100);
    const std::uint64_t at = tail.load(std::memory_order_relaxed);
    std::uint64_t seen = head.load(std::memory_order_acquire);
    if (at - seen <= MaxWaiting / 2 || seen == gaveUpAt || ConsumerWaiting()) return;
    auto deadline = Clock::now() + Patience;
    while (at - seen > MaxWaiting / 2 && !ConsumerWaiting()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::uint64_t now = head.load(std::memory_order_acquire);
        // Every move of head restarts the 100 ms, so a slow consumer is still waited for and only
        // a standstill is given up on.
        if (now != seen) {
            seen = now;
            deadline = Clock::now() + Patience;
        } else if (Clock::now() > deadline) {
            gaveUpAt = seen;
            return;
        }
    }
}

// Onto the record place.number, which has been pushed: past the end of a
// block, the producer linked the next before it published the record.
void FaultLog::Step(Place& place) const {
    if (place.index == BlockRecords) {
        place.block = place.block->next.load(std::memory_order_acquire);
        place.index = 0;
    }
}

// Everything before place is done with: whole blocks go back to the producer
// (the one it may still be filling is never among them).
void FaultLog::ConsumeTo(const Place& place) {
    while (read.block != place.block) {
        Block* done = read.block;
        read.block = done->next.load(std::memory_order_acquire);
        // A reused block becomes the last of the chain, so its old link must be gone: the
        // destructor walks until null.
        done->next.store(nullptr, std::memory_order_relaxed);
        const std::uint64_t in = spareIn.load(std::memory_order_relaxed);
        if (in - spareOut.load(std::memory_order_acquire) < SpareSlots) {
            spare[in % SpareSlots].store(done, std::memory_order_relaxed);
            spareIn.store(in + 1, std::memory_order_release);
        } else {
            delete done;
        }
    }
    read = place;
    head.store(place.number, std::memory_order_release);
}

bool FaultLog::Take(std::uint64_t sample, std::uint32_t markerType, FaultRecord& record) {
    const std::uint64_t end = tail.load(std::memory_order_acquire);
    auto next = [](Place& place) {
        ++place.index;
        ++place.number;
    };
    // Records of markers nobody asked for, well before this one, are done with.
    Place first = read;
    for (; first.number < end; next(first)) {
        Step(first);
        // Adding to the record's sample, not subtracting from the marker's, avoids wrapping below
        // zero near the start.
        if (first.block->records[first.index].sample + staleAfter >= sample) break;
    }
    Place at = first;
    for (std::uint64_t looked = 0; at.number < end && looked < LookAhead; ++looked, next(at)) {
        Step(at);
        const FaultRecord& candidate = at.block->records[at.index];
        if (candidate.sample == sample && candidate.markerType == markerType) {
            record = candidate;
            next(at);
            // The records skipped before the match are released with it.
            ConsumeTo(at);
            return true;
        }
    }
    // Without a match only the stale records go; those just looked at stay for later markers.
    ConsumeTo(first);
    return false;
}

}  // namespace timing
