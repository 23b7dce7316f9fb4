/*
 * Builds the bubble and table texts of a batch a stretch at a time, with worker threads going
 * ahead of the reader. Reach waits for the round under way, takes the stretch built ahead if it
 * covers the frame or else builds one with the workers' help, then hands the workers the stretch
 * that follows. One mutex and one condition serve both directions: a new round number starts the
 * workers, pending at zero tells the reader they are done. The reader may change ahead and batch
 * only between rounds, so Settle or Abandon has to come before a handed-over batch goes away.
 */
#include "hostside/BatchTexts.h"

#include <algorithm>

#include "FrameTextRequests.h"
#include "ThreadStrings.h"
#include "hostside/Processors.h"

namespace hostside {

struct BatchTexts::Worker {
    ResultStringList list;
    U64 roundDone = 0;  // the last round whose share this worker built
    std::thread thread;
};

unsigned BatchTexts::WorkersFor() {
    // Two keep a stretch ahead of a reader printing a table (bench/run);
    // the capture's readers, the decoder and the reader keep their processors.
    constexpr unsigned MostThatHelp = 2;
    constexpr unsigned KeptForTheRun = 6;
    const unsigned processors = UsableProcessors();
    // With 8 processors or more this gives 2 workers, with 7 it gives 1, with 6 or fewer none. The
    // comparison also keeps the unsigned subtraction from wrapping.
    return processors > KeptForTheRun ? std::min(processors - KeptForTheRun, MostThatHelp) : 0;
}

BatchTexts::BatchTexts(DisplayBase displayBase, bool bubble, bool table, U64 stretch,
                       unsigned workerCount)
    : base(displayBase),
      wantBubble(bubble),
      wantTable(table),
      stretchFrames(std::max<U64>(stretch, 1)),
      own(std::make_unique<Worker>()) {
    // The vector is complete before the first thread starts, because Work indexes it and a later
    // push_back could move its elements.
    for (unsigned i = 0; i < workerCount; ++i) workers.push_back(std::make_unique<Worker>());
    for (unsigned i = 0; i < workerCount; ++i) {
        workers[i]->thread = std::thread([this, i] { Work(i); });
    }
}

BatchTexts::~BatchTexts() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        stopping = true;
    }
    changed.notify_all();
    for (const std::unique_ptr<Worker>& worker : workers) worker->thread.join();
}

void BatchTexts::Prepare(Stretch& target, ResultsBatch& source, U64 first, U64 end) const {
    target.first = first;
    // A first at or past the frame count gives an empty stretch, not a negative one.
    target.end = std::max(first, std::min(end, source.FrameCount()));
    const std::size_t count = target.end - target.first;
    // The vectors only grow, so their strings keep their memory from stretch to stretch. Resizing
    // has to happen before the round starts, since the workers write into these elements.
    if (wantBubble && target.bubbles.size() < count) target.bubbles.resize(count);
    if (wantTable && target.tables.size() < count) target.tables.resize(count);
}

void BatchTexts::Reach(ResultsBatch& source, U64 index) {
    // A failure met while building ahead is thrown here, at the next Reach.
    if (building) Settle();
    if (!Holds(index) && ahead.first <= index && index < ahead.end) std::swap(ready, ahead);
    if (!Holds(index)) {
        // Not built ahead: the first stretch, or the first of a batch when the
        // last one ended where the run had got to (a reader keeping up with
        // the decoder). Built by the workers and the reader together.
        Prepare(ahead, source, index, index + stretchFrames);
        // The reader counts as one more builder and takes the last share; the workers take the
        // shares numbered from 0.
        const auto shares = static_cast<unsigned>(workers.size() + 1);
        if (shares > 1) {
            Hand(source, shares);  // sets batch for the workers too
        } else {
            batch = &source;
        }
        // The reader's own failure is held back until Settle has returned, because the workers may
        // still be writing into ahead and reading batch.
        std::exception_ptr met;
        try {
            BuildShare(ahead, shares - 1, shares, *own);
        } catch (...) {
            met = std::current_exception();
        }
        if (shares > 1) {
            Settle();
        } else {
            batch = nullptr;
        }
        if (met) std::rethrow_exception(met);
        std::swap(ready, ahead);
        // After the swap ahead holds the old ready range; emptied, it cannot be taken for a
        // stretch built ahead.
        ahead.end = ahead.first;
    }
    if (!workers.empty()) StartNext(source);
}

void BatchTexts::StartNext(ResultsBatch& source) {
    Prepare(ahead, source, ready.end, ready.end + stretchFrames);
    if (ahead.first == ahead.end) return;
    Hand(source, static_cast<unsigned>(workers.size()));
}

void BatchTexts::Hand(ResultsBatch& source, unsigned shares) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch = &source;
        ++round;
        roundShares = shares;
        // Every worker takes part in every round, so the count starts at all of them, whatever the
        // number of shares.
        pending = static_cast<unsigned>(workers.size());
        failure = nullptr;
    }
    building = true;
    changed.notify_all();
}

void BatchTexts::Settle() {
    if (!building) return;
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return pending == 0; });
    building = false;
    batch = nullptr;
    if (failure) {
        ahead.end = ahead.first;  // what it holds is not whole
        std::rethrow_exception(failure);
    }
}

// Waits as Settle does, but drops both the stretch and any failure, so it has nothing to throw.
void BatchTexts::Abandon() noexcept {
    if (!building) return;
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return pending == 0; });
    building = false;
    batch = nullptr;
    ahead.end = ahead.first;
}

void BatchTexts::BuildShare(Stretch& target, unsigned share, unsigned count, Worker& worker) {
    const U64 size = target.end - target.first;
    // Multiplying before dividing makes neighbouring shares meet without gap or overlap: 10 frames
    // in 3 shares give 0 to 3, 3 to 6 and 6 to 10, each end excluded.
    const U64 from = target.first + size * share / count;
    const U64 to = target.first + size * (share + 1) / count;
    AnalyzerResults* results = batch->results;
    // A copy for each share, since BuildBubbleText takes the channel by non-const reference and
    // several threads call it at once.
    Channel channel = batch->bubbleChannel;
    const ThreadStrings scope(worker.list);
    for (U64 i = from; i < to; ++i) {
        std::string* bubble = wantBubble ? &target.bubbles[i - target.first] : nullptr;
        std::string* table = wantTable ? &target.tables[i - target.first] : nullptr;
        if (results == nullptr) {
            if (bubble) bubble->clear();
            if (table) table->clear();
            continue;
        }
        if (bubble) LongestBubbleText(*results, worker.list, i, channel, base, *bubble);
        if (table) LastTableText(*results, worker.list, i, base, *table);
    }
}

void BatchTexts::Work(unsigned index) {
    Worker& worker = *workers[index];
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Comparing round numbers, not relying on the notification, lets a worker that was not yet
        // waiting when Hand ran still find its share.
        changed.wait(lock, [&] { return stopping || round != worker.roundDone; });
        if (stopping) return;
        worker.roundDone = round;
        const unsigned shares = roundShares;
        lock.unlock();
        std::exception_ptr met;
        try {
            // Built without the lock: the shares do not overlap, so no two threads write the same
            // string.
            BuildShare(ahead, index, shares, worker);
        } catch (...) {
            met = std::current_exception();
        }
        lock.lock();
        if (met && !failure) failure = met;
        // The reader waits on the same condition as the workers, so waking just one thread could
        // pick the wrong one.
        if (--pending == 0) changed.notify_all();
    }
}

}  // namespace hostside
