/*
 * Passes what reader threads find to a consumer that takes it in order of start. Each Add appends
 * to a queue and moves its source's mark of how far it has read, then wakes waiters. The consumer
 * waits until the expected sources have passed a sample, then takes what begins before it. Each
 * queue has two lists, so the lock is held only to append or to swap them.
 */
#include "run/AnswerHub.h"

#include <chrono>

#include "terminal/InterruptWatch.h"

namespace app {

void AnswerHub::Reached(HubSource source, std::uint64_t sample) {
    LaneState& lane = Lane(source);
    // The mark only moves forward; a lower sample is ignored. Test and store are separate steps,
    // so a lane needs one writer at a time.
    if (sample > lane.reached.load(std::memory_order_relaxed)) {
        lane.reached.store(sample, std::memory_order_release);
    }
}

template <typename T>
void AnswerHub::Add(Queue<T>& queue, const std::vector<T>& found, HubSource source,
                    std::uint64_t reached) {
    {
        // Both steps share one lock. ReadPast may see the new mark without it, but a Take that
        // needs fresh entries must then wait for the lock, and so finds them.
        std::lock_guard lock(mutex);
        queue.added.insert(queue.added.end(), found.begin(), found.end());
        Reached(source, reached);
    }
    changed.notify_all();
}

void AnswerHub::AddLevels(const std::vector<railcom::LongLevel>& found, std::uint64_t reached) {
    Add(levels, found, HubSource::Track, reached);
}

void AnswerHub::AddQuiet(const std::vector<railcom::QuietSpan>& found, std::uint64_t reached) {
    Add(quiet, found, HubSource::Track, reached);
}

void AnswerHub::AddBytes(const std::vector<railcom::UartByte>& found, std::uint64_t reached) {
    Add(bytes, found, HubSource::Detector, reached);
}

void AnswerHub::AddPulses(const std::vector<railcom::AckPulse>& found, std::uint64_t reached) {
    Add(pulses, found, HubSource::Ack, reached);
}

void AnswerHub::Done(HubSource source) {
    {
        // Set under the lock so that the change cannot fall between a waiter's test and its sleep,
        // where the wake-up would be lost.
        std::lock_guard lock(mutex);
        Lane(source).done.store(true, std::memory_order_release);
    }
    changed.notify_all();
}

std::uint64_t AnswerHub::ReachedBy(HubSource source) const {
    return lanes[Index(source)].reached.load(std::memory_order_acquire);
}

bool AnswerHub::ReadPast(std::uint64_t sample) const {
    for (const LaneState& lane : lanes) {
        // A source holds the wait up only while it is expected, unfinished and short of the
        // sample: for 1000, a mark of 999 does and 1000 does not.
        if (lane.expected && !lane.done.load(std::memory_order_acquire) &&
            lane.reached.load(std::memory_order_acquire) < sample) {
            return false;
        }
    }
    return true;
}

void AnswerHub::WaitFor(std::uint64_t sample) {
    // Mostly the readers are ahead: then neither the lock nor the clock is taken.
    if (ReadPast(sample)) return;
    std::unique_lock lock(mutex);
    while (!ReadPast(sample)) {
        // The time limit lets the loop notice an interrupt even when no reader reports. After an
        // interrupt it returns with the sample possibly not reached.
        changed.wait_for(lock, std::chrono::milliseconds(100));
        if (InterruptWatch::Requested()) return;
    }
}

// What a reader reported before it said how far it had read is in added by
// then: a take after a wait sees all that begins before the sample waited for.
template <typename T>
void AnswerHub::Take(Queue<T>& queue, std::uint64_t before, std::vector<T>& taken) {
    taken.clear();
    while (true) {
        // Stops at the first entry that begins at or after the limit, so entries must be added in
        // order of start. The taking list is used without the lock, which allows one taking thread
        // per queue.
        while (queue.next < queue.taking.size() && queue.taking[queue.next].start < before) {
            taken.push_back(queue.taking[queue.next++]);
        }
        if (queue.next < queue.taking.size()) return;  // the next one begins later
        queue.taking.clear();
        queue.next = 0;
        {
            // Swapped only once the taking list is used up, which keeps the order. The emptied
            // list becomes the new added one, and the loop goes round again for the fresh entries.
            std::lock_guard lock(mutex);
            queue.taking.swap(queue.added);
        }
        if (queue.taking.empty()) return;
    }
}

void AnswerHub::TakeLevels(std::uint64_t before, std::vector<railcom::LongLevel>& taken) {
    Take(levels, before, taken);
}

void AnswerHub::TakeQuiet(std::uint64_t before, std::vector<railcom::QuietSpan>& taken) {
    Take(quiet, before, taken);
}

void AnswerHub::TakeBytes(std::uint64_t before, std::vector<railcom::UartByte>& taken) {
    Take(bytes, before, taken);
}

void AnswerHub::TakePulses(std::uint64_t before, std::vector<railcom::AckPulse>& taken) {
    Take(pulses, before, taken);
}

}  // namespace app
