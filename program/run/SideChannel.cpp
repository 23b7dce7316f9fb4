/*
 * Registers one extra channel with the hub, finds a reader for it, and turns its edges into bytes
 * or pulses. The constructor first offers the channel to the run's own source; if that declines, a
 * thread opens a second reader and streams it. Either way Tap puts a DetectorTap or an AckTap on
 * the capture, and the tap hands its findings to the hub together with the sample reached.
 * Whichever path ends the channel also tells the hub Done: the tap's callback in a shared pass,
 * Read on its own thread, or the destructor when the source was never opened.
 */
#include "run/SideChannel.h"

#include <vector>

#include "hostside/EdgeTap.h"
#include "railcom/AckPulses.h"
#include "railcom/UartReader.h"

namespace app {

namespace {

// Reads the detector's line as bytes; stores nothing.
class DetectorTap : public hostside::EdgeTap {
public:
    // level starts at the line's idle level, because edges carry only positions: each one flips
    // it. With an idle-high line and edges at 100 and 200, the reader is told low at 100 and high
    // at 200.
    DetectorTap(AnswerHub& hub, U32 rate, bool idleHigh, std::function<void()> ended)
        : hub(hub), reader(rate, idleHigh), level(idleHigh), ended(std::move(ended)) {}

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        auto keep = [this](const railcom::UartByte& b) { found.push_back(b); };
        for (U64 i = 0; i < count; ++i) {
            level = !level;
            reader.Edge(edges[i], level, keep);
        }
        // An empty batch has no last edge to index. Otherwise the hub is told how far the line was
        // read even when no byte was found.
        if (count > 0) Hand(edges[count - 1]);
        return {nullptr, 0};
    }
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        reader.Flush(totalSamples, [this](const railcom::UartByte& b) { found.push_back(b); });
        Hand(totalSamples);
        return {nullptr, 0};
    }
    hostside::EdgeBatch Finish(U64 totalSamples) override {
        reader.Flush(totalSamples, [this](const railcom::UartByte& b) { found.push_back(b); });
        // The last bytes go to the hub before ended reports this source as done.
        Hand(totalSamples);
        if (ended) ended();
        return {nullptr, 0};
    }

private:
    // A byte still open is handed over by the edge or the flush that ends
    // it, before the hub hears of any later sample.
    void Hand(U64 reached) {
        hub.AddBytes(found, reached);
        // Emptied after each hand-over, so no byte is handed over twice.
        found.clear();
    }
    AnswerHub& hub;
    railcom::UartReader reader;
    bool level;
    std::function<void()> ended;
    std::vector<railcom::UartByte> found;
};

// Reads the current sense as pulses; stores nothing.
class AckTap : public hostside::EdgeTap {
public:
    AckTap(AnswerHub& hub, bool idleLevel, std::function<void()> ended)
        : hub(hub), reader(idleLevel), level(idleLevel), ended(std::move(ended)) {}

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        for (U64 i = 0; i < count; ++i) {
            level = !level;
            reader.Edge(edges[i], level,
                        [this](const railcom::AckPulse& p) { found.push_back(p); });
        }
        if (count > 0) Hand(edges[count - 1]);
        return {nullptr, 0};
    }
    // Unlike the detector's tap, this does not touch the reader: a pulse still open waits for a
    // later edge or for Finish, and the hub only learns the sample reached.
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        Hand(totalSamples);
        return {nullptr, 0};
    }
    hostside::EdgeBatch Finish(U64 totalSamples) override {
        reader.Finish(totalSamples, [this](const railcom::AckPulse& p) { found.push_back(p); });
        Hand(totalSamples);
        if (ended) ended();
        return {nullptr, 0};
    }

private:
    void Hand(U64 reached) {
        hub.AddPulses(found, reached);
        found.clear();
    }
    AnswerHub& hub;
    railcom::AckPulseReader reader;
    bool level;
    std::function<void()> ended;
    std::vector<railcom::AckPulse> found;
};

}  // namespace

namespace {

HubSource SourceOf(SideRole role) {
    return role == SideRole::Detector ? HubSource::Detector : HubSource::Ack;
}

}  // namespace

SideChannel::SideChannel(capture::CaptureReader& source, const Reopen& reopen, unsigned channel,
                         U32 rateHz, SideRole role, AnswerHub& hub)
    : hub(hub), role(role) {
    // Announced before any reader can start, so the hub expects this source before a tap or the
    // thread can call Done for it.
    hub.Expect(SourceOf(role));
    const bool shared =
        source.ReadBeside(channel, [this, rateHz](std::shared_ptr<hostside::Capture> opened) {
            // Runs when the source opens its captures, which may be after this constructor has
            // returned; hence it uses the members through this, not the constructor's parameters.
            Tap(opened, rateHz, [this] { this->hub.Done(SourceOf(this->role)); });
        });
    if (shared) return;
    // The thread takes its own copy of reopen, since the caller's reference may be gone by the
    // time it runs.
    thread =
        std::thread([this, reopen, channel, rateHz, role] { Read(reopen, channel, rateHz, role); });
}

void SideChannel::Tap(const std::shared_ptr<hostside::Capture>& opened, U32 rateHz,
                      std::function<void()> ended) {
    const bool idle = opened->InitialLevel() == BitHigh;
    std::shared_ptr<hostside::EdgeTap> tap;
    if (role == SideRole::Detector) {
        tap = std::make_shared<DetectorTap>(hub, rateHz, idle, std::move(ended));
    } else {
        tap = std::make_shared<AckTap>(hub, idle, std::move(ended));
    }
    // The tap is in place before Read calls Stream, so it sees the edges from the first one.
    opened->SetEdgeTap(tap);
    // The destructor looks at capture from another thread, so it is set under the mutex.
    std::lock_guard lock(mutex);
    capture = opened;
}

// Body of the side thread. An exception leaving it would end the program, so a standard one is
// kept as text for Failure instead.
void SideChannel::Read(const Reopen& reopen, unsigned channel, U32 rateHz, SideRole role) {
    const HubSource source = SourceOf(role);
    try {
        std::unique_ptr<capture::CaptureReader> reader = reopen();
        // No ended callback here: the call to Done below covers a full read and a caught failure
        // alike, and a callback would report the end twice.
        Tap(reader->Open(channel, rateHz), rateHz, nullptr);
        reader->Stream();
    } catch (const std::exception& error) {
        std::lock_guard lock(mutex);
        failure = error.what();
    }
    hub.Done(source);
}

SideChannel::~SideChannel() {
    {
        std::lock_guard lock(mutex);
        // A capture that takes no more edges makes its reader stop at its next piece.
        if (capture && !capture->IsComplete()) capture->Fail("the run has ended");
        // Read by the run's source, which was never opened: nothing ends it.
        if (!capture && !thread.joinable()) hub.Done(SourceOf(role));
    }
    // Joined only after the lock is released: the thread takes the same mutex in Tap and when it
    // records a failure, and would otherwise never finish.
    if (thread.joinable()) thread.join();
}

std::string SideChannel::Failure() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex));
    return failure;
}

}  // namespace app
