#include "run/AnswerHub.h"

#include <chrono>

#include "terminal/InterruptWatch.h"

namespace app {

namespace {

template <typename T>
void TakeBefore(std::deque<T>& queue, std::uint64_t before, std::vector<T>& taken) {
    taken.clear();
    while (!queue.empty() && queue.front().start < before) {
        taken.push_back(queue.front());
        queue.pop_front();
    }
}

}  // namespace

void AnswerHub::Reached(HubSource source, std::uint64_t sample) {
    LaneState& lane = Lane(source);
    if (sample > lane.reached) lane.reached = sample;
}

void AnswerHub::AddLevels(const std::vector<railcom::LongLevel>& found, std::uint64_t reached) {
    {
        std::lock_guard lock(mutex);
        levels.insert(levels.end(), found.begin(), found.end());
        Reached(HubSource::Track, reached);
    }
    changed.notify_all();
}

void AnswerHub::AddQuiet(const std::vector<railcom::QuietSpan>& found, std::uint64_t reached) {
    {
        std::lock_guard lock(mutex);
        quiet.insert(quiet.end(), found.begin(), found.end());
        Reached(HubSource::Track, reached);
    }
    changed.notify_all();
}

void AnswerHub::AddBytes(const std::vector<railcom::UartByte>& found, std::uint64_t reached) {
    {
        std::lock_guard lock(mutex);
        bytes.insert(bytes.end(), found.begin(), found.end());
        Reached(HubSource::Detector, reached);
    }
    changed.notify_all();
}

void AnswerHub::AddPulses(const std::vector<railcom::AckPulse>& found, std::uint64_t reached) {
    {
        std::lock_guard lock(mutex);
        pulses.insert(pulses.end(), found.begin(), found.end());
        Reached(HubSource::Ack, reached);
    }
    changed.notify_all();
}

void AnswerHub::Done(HubSource source) {
    {
        std::lock_guard lock(mutex);
        Lane(source).done = true;
    }
    changed.notify_all();
}

std::uint64_t AnswerHub::ReachedBy(HubSource source) const {
    std::lock_guard lock(mutex);
    return lanes[Index(source)].reached;
}

bool AnswerHub::ReadPast(std::uint64_t sample) const {
    for (const LaneState& lane : lanes) {
        if (lane.expected && !lane.done && lane.reached < sample) return false;
    }
    return true;
}

void AnswerHub::WaitFor(std::uint64_t sample) {
    std::unique_lock lock(mutex);
    // Mostly the readers are ahead: no clock is read unless there is a wait.
    while (!ReadPast(sample)) {
        changed.wait_for(lock, std::chrono::milliseconds(100));
        if (InterruptWatch::Requested()) return;
    }
}

void AnswerHub::TakeLevels(std::uint64_t before, std::vector<railcom::LongLevel>& taken) {
    std::lock_guard lock(mutex);
    TakeBefore(levels, before, taken);
}

void AnswerHub::TakeQuiet(std::uint64_t before, std::vector<railcom::QuietSpan>& taken) {
    std::lock_guard lock(mutex);
    TakeBefore(quiet, before, taken);
}

void AnswerHub::TakeBytes(std::uint64_t before, std::vector<railcom::UartByte>& taken) {
    std::lock_guard lock(mutex);
    TakeBefore(bytes, before, taken);
}

void AnswerHub::TakePulses(std::uint64_t before, std::vector<railcom::AckPulse>& taken) {
    std::lock_guard lock(mutex);
    TakeBefore(pulses, before, taken);
}

}  // namespace app
