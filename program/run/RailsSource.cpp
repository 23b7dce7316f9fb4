/*
 * Merges the edges of two rails into one capture of their difference. A RailTap on each rail's
 * capture diverts its edges: N's go through AddN into a queue guarded by the mutex, P's go through
 * OnP, which first takes the N edges that lie earlier and then feeds both to the RailPair in time
 * order. Publish appends what the pair gives out to the difference. Open must come before Stream,
 * since it creates the captures, the pair and N's tap. N is read on its own thread when it has its
 * own reader, otherwise within P's pass.
 */
#include "run/RailsSource.h"

#include <chrono>

#include "capture/CaptureError.h"
#include "hostside/EdgeTap.h"

namespace app {

namespace {

// N's edges ahead of P's held at most before N's reader waits.
constexpr std::size_t MostHeld = 1 << 20;
constexpr U64 MostUnread = 256 * 1024;

class RailTap : public hostside::EdgeTap {
public:
    RailTap(RailsSource& rails, bool isP, EdgeWatch* watch)
        : rails(rails), isP(isP), watch(watch) {}
    // The rail's own capture stores none of its edges.
    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        // The watcher sees the edges before Hand, which may wait for the other rail.
        if (watch != nullptr && count > 0) watch->Edges(edges, count);
        // A batch proves its rail read only as far as its last edge: edges 100 and 250 give a
        // reach of 250. The count is tested because an empty batch has no last edge.
        if (count > 0) Hand(edges, count, edges[count - 1], false);
        return hostside::EdgeBatch{nullptr, 0};
    }
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        Hand(nullptr, 0, totalSamples, false);
        return {nullptr, 0};
    }
    // The done flag matters for N alone. It releases a merge that waits for samples N will never
    // reach.
    hostside::EdgeBatch Finish(U64 totalSamples) override {
        Hand(nullptr, 0, totalSamples, true);
        return {nullptr, 0};
    }

private:
    void Hand(const U64* edges, U64 count, U64 reached, bool done) {
        if (isP) {
            rails.OnP(edges, count, reached);
        } else {
            rails.AddN(edges, count, reached, done);
        }
    }
    RailsSource& rails;
    bool isP;
    EdgeWatch* watch;
};

}  // namespace

RailsSource::RailsSource(std::unique_ptr<capture::CaptureReader> pReader, const Reopen& reopen,
                         unsigned railP, unsigned railN, AnswerHub& hub, EdgeWatch* watchP,
                         EdgeWatch* watchN)
    : p(std::move(pReader)),
      n(reopen ? reopen() : nullptr),
      railP(railP),
      railN(railN),
      watchP(watchP),
      watchN(watchN),
      hub(hub) {
    // Matched by hub.Done on the ways out of Stream, by exception too.
    hub.Expect(HubSource::Track);
    if (n) return;
    // Read once (a device): N comes in P's own pass.
    const bool beside = p->ReadBeside(
        railN, [this](std::shared_ptr<hostside::Capture> opened) { nCapture = std::move(opened); });
    if (!beside) throw capture::CaptureError(p->Name() + " cannot read rail N beside rail P");
}

RailsSource::~RailsSource() {
    {
        std::lock_guard lock(mutex);
        nDone = true;  // a reader of N still waiting for room stops waiting
    }
    changed.notify_all();
    // A capture of N that is still open is failed before the join, which would otherwise wait for
    // a reader with nobody left to read for.
    if (nCapture && !nCapture->IsComplete()) nCapture->Fail("the run has ended");
    if (nThread.joinable()) nThread.join();
}

std::shared_ptr<hostside::Capture> RailsSource::Open(unsigned, U32 sampleRateHz) {
    rate = sampleRateHz;
    pCapture = p->Open(railP, sampleRateHz);
    // Without a reader of its own, N's capture is the one the callback given to ReadBeside has
    // stored, and it must be there before its level is read below.
    if (n) nCapture = n->Open(railN, sampleRateHz);
    // The starting levels matter because edges carry no direction: each later edge just flips its
    // rail's level.
    pLevel = pCapture->InitialLevel() == BitHigh;
    nLevel = nCapture->InitialLevel() == BitHigh;
    pair.emplace(sampleRateHz, pLevel, nLevel);
    difference = std::make_shared<hostside::Capture>(sampleRateHz,
                                                     pair->DccLevelAtStart() ? BitHigh : BitLow);
    // P's tap waits for N's edges: it is set once N is being read (Stream).
    nCapture->SetEdgeTap(std::make_shared<RailTap>(*this, false, watchN));
    return difference;
}

void RailsSource::AddN(const U64* edges, U64 count, U64 reached, bool done) {
    std::unique_lock lock(mutex);
    // Room is tested before the batch goes in, so the queue can pass the limit by one batch:
    // 1048575 held and 100 added makes 1048675.
    changed.wait(lock, [&] { return nEdges.size() < MostHeld || nDone; });
    nEdges.insert(nEdges.end(), edges, edges + count);
    if (reached > nReached) nReached = reached;
    if (done) nDone = true;
    lock.unlock();
    changed.notify_all();
}

// Waits until N is known up to the sample, or has ended, because an earlier N edge could otherwise
// turn up after P's edge was merged. Runs on P's thread, which alone touches out and quiet, so
// these need no lock.
void RailsSource::TakeNUpTo(U64 sample) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return nReached >= sample || nDone; });
    auto dcc = [this](U64 edge) { out.push_back(edge); };
    auto span = [this](const railcom::QuietSpan& s) { quiet.push_back(s); };
    // Strictly before: an N edge at the same sample as P's stays queued and is merged after it.
    while (!nEdges.empty() && nEdges.front() < sample) {
        const U64 edge = nEdges.front();
        nEdges.pop_front();
        nLevel = !nLevel;
        pair->Change(edge, false, nLevel, dcc, span);
    }
    lock.unlock();
    changed.notify_all();
}

// With P edges 100 and 300, N edges 120 and 310 and a reach of 320, the pair gets 100, 120, 300,
// 310, and then the batch is published.
void RailsSource::OnP(const U64* edges, U64 count, U64 reached) {
    if (difference->IsComplete()) throw capture::CaptureError("the run has ended");
    auto dcc = [this](U64 edge) { out.push_back(edge); };
    auto span = [this](const railcom::QuietSpan& s) { quiet.push_back(s); };
    for (U64 i = 0; i < count; ++i) {
        TakeNUpTo(edges[i]);
        pLevel = !pLevel;
        pair->Change(edges[i], true, pLevel, dcc, span);
    }
    TakeNUpTo(reached);
    Publish(reached);
}

void RailsSource::Publish(U64 reached) {
    difference->WaitForRoom(MostUnread, std::chrono::seconds(1));
    if (!out.empty()) difference->AppendEdges(out.data(), out.size());
    if (!out.empty()) lastOut = out.back();
    out.clear();
    // An edge still to come lies no earlier than where the rails last parted.
    const U64 safe = std::max(lastOut, pair->PendingFrom(reached));
    difference->ExtendTo(safe);
    hub.AddQuiet(quiet, safe);
    quiet.clear();
}

void RailsSource::Stream() {
    // N's thread starts before P's tap is set, since that tap may at once wait for N's edges.
    if (n) StartN();
    try {
        // The edges P's reader has stored already go through the tap first.
        pCapture->SetEdgeTap(std::make_shared<RailTap>(*this, true, watchP));
        p->Stream();
    } catch (...) {
        hub.Done(HubSource::Track);
        throw;
    }
    // After the join N's thread can no longer write nFailure, so it is read without the lock.
    if (nThread.joinable()) nThread.join();
    if (!nFailure.empty()) {
        hub.Done(HubSource::Track);
        throw capture::CaptureError(nFailure);
    }
    const U64 total = std::max(pCapture->TotalSamples(), nCapture->TotalSamples());
    // One past the end, because TakeNUpTo leaves out an edge at the sample itself. The wait ends
    // through nDone, as no rail reaches that far.
    TakeNUpTo(total + 1);
    Publish(total);
    difference->ExtendTo(total);
    difference->Complete();
    hub.Done(HubSource::Track);
}

void RailsSource::StartN() {
    nThread = std::thread([this] {
        try {
            n->Stream();
        } catch (const std::exception& error) {
            // An exception must not leave the thread's function, which would end the program. Its
            // text is kept and thrown again by Stream.
            std::lock_guard lock(mutex);
            nFailure = error.what();
        }
        {
            std::lock_guard lock(mutex);
            // Set after a failure as well, so that P's side stops waiting for N.
            nDone = true;
        }
        changed.notify_all();
    });
}

}  // namespace app
