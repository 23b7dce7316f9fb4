// Where the answers' raw material meets the packets it belongs to. Readers of
// other channels run on threads of their own (the detector's bytes, the ACK
// pulses) and the track's tap on the source's thread (where the track went
// quiet); each hands over what it found a batch at a time, with how far it
// has read. The run's output side takes it packet by packet, waiting for a
// reader only until it has read past the packet.
//
// The output side takes from a batch of its own, and only once that is used
// up swaps in what the readers added meanwhile: a packet takes no lock unless
// it waits, and no memory moves between the threads but the batches.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "railcom/AckPulses.h"
#include "railcom/CutoutFinder.h"
#include "railcom/RailPair.h"
#include "railcom/UartReader.h"

namespace app {

enum class HubSource : unsigned { Track, Detector, Ack, Count };

class AnswerHub {
public:
    // Which readers will report: the output side waits only for those.
    void Expect(HubSource source) { Lane(source).expected = true; }
    bool Expects(HubSource source) const { return lanes[Index(source)].expected; }

    // Reader side: what one batch found, and how far the reader has read.
    void AddLevels(const std::vector<railcom::LongLevel>& found, std::uint64_t reached);
    void AddQuiet(const std::vector<railcom::QuietSpan>& found, std::uint64_t reached);
    void AddBytes(const std::vector<railcom::UartByte>& found, std::uint64_t reached);
    void AddPulses(const std::vector<railcom::AckPulse>& found, std::uint64_t reached);
    // The reader has read all it will.
    void Done(HubSource source);

    // Output side (one thread): waits until every expected reader has read
    // up to sample, or a signal asks the run to stop.
    void WaitFor(std::uint64_t sample);
    // How far that reader has read (short of a sample waited for: it ended).
    std::uint64_t ReachedBy(HubSource source) const;
    // Takes (removes) what begins before sample, in order, into taken (its
    // memory kept from call to call: a cutout allocates nothing here).
    void TakeLevels(std::uint64_t before, std::vector<railcom::LongLevel>& taken);
    void TakeQuiet(std::uint64_t before, std::vector<railcom::QuietSpan>& taken);
    void TakeBytes(std::uint64_t before, std::vector<railcom::UartByte>& taken);
    void TakePulses(std::uint64_t before, std::vector<railcom::AckPulse>& taken);

private:
    struct LaneState {
        bool expected = false;  // set before the readers start
        // Written under the lock; read without it by the output side's wait.
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> reached{0};
    };
    // One kind of finding on its way from a reader to the output side.
    template <typename T>
    struct Queue {
        std::vector<T> added;  // by the reader, under the lock
        std::vector<T> taking;  // the output side's own batch
        std::size_t next = 0;   // its first not taken
    };
    static std::size_t Index(HubSource source) { return static_cast<std::size_t>(source); }
    LaneState& Lane(HubSource source) { return lanes[Index(source)]; }
    void Reached(HubSource source, std::uint64_t sample);
    bool ReadPast(std::uint64_t sample) const;
    template <typename T>
    void Add(Queue<T>& queue, const std::vector<T>& found, HubSource source, std::uint64_t reached);
    template <typename T>
    void Take(Queue<T>& queue, std::uint64_t before, std::vector<T>& taken);

    mutable std::mutex mutex;
    std::condition_variable changed;
    LaneState lanes[static_cast<std::size_t>(HubSource::Count)];
    Queue<railcom::LongLevel> levels;
    Queue<railcom::QuietSpan> quiet;
    Queue<railcom::UartByte> bytes;
    Queue<railcom::AckPulse> pulses;
};

}  // namespace app
