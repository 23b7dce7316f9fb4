// What the timing measured at each place the plug-in's decoder marks a
// fault, handed from the measurement (a thread of its own, fed the edges
// before the plug-in reads them) to the stage that passes the results on
// (behind the plug-in): one producer, one consumer, no lock.
//
// The measurement reads the signal as the decoder does, so it knows where
// each marker will be and pushes a record for it, in the order the decoder
// places them; the consumer takes the record of each marker it writes. A
// record nobody takes is passed over.
//
// The measurement may run far ahead of the plug-in (a raw file is read at the
// speed of memory), so the records wait in blocks chained as they fill. A
// block the consumer is done with goes back to the producer, which allocates
// only when more records wait than ever before. Far ahead, the producer
// waits between batches for the consumer (AwaitRoom); past MaxWaiting a
// record is dropped and counted: its fault is then shown without numbers.
// A consumer that waits for the producer to read further says so
// (SetConsumerWaiting), and the producer then does not wait for it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace timing {

struct FaultRecord {
    enum class Kind : std::uint8_t {
        OutOfProfile,   // a half-bit read only through a relaxed window
        NoClass,        // a half-bit neither window holds, inside a packet
        HalvesDiffer,   // the two halves of a bit of different classes
        OneBitSkew,     // a one bit's halves too far apart
        ZeroBitLength,  // a zero bit too long as a whole
        ShortPreamble,  // fewer preamble bits than the decoder's profile asks
    };

    std::uint64_t sample = 0;      // where the plug-in's marker is
    std::uint32_t markerType = 0;  // the marker's type number
    Kind kind = Kind::OutOfProfile;
    bool oneClass = false;           // OutOfProfile: the one window took it (else zero)
    bool inCutout = false;           // a broken half-bit right after a RailCom cutout
    std::uint8_t count = 0;          // widths in us
    std::array<double, 3> us{};      // half-bits (and a skew or a bit's length), µs
    std::uint32_t preambleBits = 0;  // ShortPreamble
    bool afterCutout = false;        // ShortPreamble: the bits seen after a RailCom cutout
};

class FaultLog {
public:
    static constexpr std::size_t BlockRecords = 1024;
    // About 12 MB of records waiting at most.
    static constexpr std::uint64_t MaxWaiting = 256 * BlockRecords;
    // Markers come in sample order but for a half-bit at most: records older
    // than this before the marker asked for are passed over.
    static constexpr std::uint64_t StaleAfterUs = 40'000;

    explicit FaultLog(std::uint32_t sampleRateHz);
    ~FaultLog();
    FaultLog(const FaultLog&) = delete;
    FaultLog& operator=(const FaultLog&) = delete;

    // Producer.
    void Push(const FaultRecord& record);
    // Producer, between batches of edges: while more than half the limit
    // waits, gives the writers time to catch up, so records are not dropped.
    // Never for long without progress: should no marker come to take what
    // waits, the reading goes on; never while the consumer waits for it.
    void AwaitRoom();
    // The lead-in ends at this sample (the first complete preamble).
    void SetLeadInEnd(std::uint64_t sample) { leadInEnd.store(sample, std::memory_order_release); }

    // Consumer: the record for this marker, if the measurement made one.
    bool Take(std::uint64_t sample, std::uint32_t markerType, FaultRecord& record);
    // Before the first complete preamble, as far as the measurement has read.
    bool InLeadIn(std::uint64_t sample) const {
        return sample < leadInEnd.load(std::memory_order_acquire);
    }
    std::uint64_t Dropped() const { return dropped.load(std::memory_order_relaxed); }
    // Consumer: it waits for the producer to read further (the producer on a
    // thread of its own, behind the plug-in), so the producer must not wait
    // for it meanwhile.
    void SetConsumerWaiting(bool waiting) {
        consumerWaiting.store(waiting, std::memory_order_release);
    }
    bool ConsumerWaiting() const { return consumerWaiting.load(std::memory_order_acquire); }

private:
    struct Block {
        std::array<FaultRecord, BlockRecords> records;
        std::atomic<Block*> next{nullptr};
    };
    // A place in the chain, as the consumer walks it.
    struct Place {
        Block* block;
        std::size_t index;
        std::uint64_t number;  // records before it, since the start
    };

    Block* FreshBlock();
    void Step(Place& place) const;
    void ConsumeTo(const Place& place);

    // Blocks handed back by the consumer, for the producer to fill again.
    static constexpr std::size_t SpareSlots = 64;
    std::array<std::atomic<Block*>, SpareSlots> spare{};
    std::atomic<std::uint64_t> spareIn{0};   // the consumer's
    std::atomic<std::uint64_t> spareOut{0};  // the producer's

    // The producer's.
    Block* writeBlock;
    std::size_t writeIndex = 0;
    // AwaitRoom gave up while the consumer stood here: no waiting again
    // until it moves.
    std::uint64_t gaveUpAt = std::numeric_limits<std::uint64_t>::max();
    // Records pushed (published with release) and taken or passed over.
    std::atomic<std::uint64_t> tail{0};
    std::atomic<std::uint64_t> head{0};
    // The consumer's.
    Place read;

    std::atomic<std::uint64_t> dropped{0};
    std::atomic<bool> consumerWaiting{false};
    std::atomic<std::uint64_t> leadInEnd{std::numeric_limits<std::uint64_t>::max()};
    std::uint64_t staleAfter;
};

}  // namespace timing
