#include "monitor/PacedSource.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "hostside/EdgeTap.h"

namespace monitor {

// Between the file's capture and the run's: every batch goes on in slices
// no later than the clock, and the file's capture stores none of it.
class PacingTap : public hostside::EdgeTap {
public:
    PacingTap(std::shared_ptr<hostside::Capture> played, std::shared_ptr<Playback> clock)
        : played(std::move(played)), clock(std::move(clock)) {}

    hostside::EdgeBatch Pass(const U64* edges, U64 count) override {
        if (holding) {
            held.insert(held.end(), edges, edges + count);
            return {nullptr, 0};
        }
        U64 done = 0;
        while (done < count) {
            const U64 now = ShownUpTo(edges[done]);
            // Every edge the clock has reached goes at once.
            const U64* end = std::upper_bound(edges + done, edges + count, now);
            const U64 slice = static_cast<U64>(end - (edges + done));
            played->AppendEdges(edges + done, slice);
            done += slice;
            if (slice) played->ExtendTo(edges[done - 1] + 1);
        }
        return {nullptr, 0};
    }
    hostside::EdgeBatch Reach(U64 totalSamples) override {
        if (holding) {
            heldLength = std::max(heldLength, totalSamples);
            return {nullptr, 0};
        }
        played->ExtendTo(ShownUpTo(totalSamples));
        played->ExtendTo(totalSamples);
        return {nullptr, 0};
    }
    hostside::EdgeBatch Finish(U64 totalSamples) override { return Reach(totalSamples); }

    // What came while the file was opened is played from the start of the
    // run, not while it is still being set up.
    void Release() {
        holding = false;
        Pass(held.data(), held.size());
        if (heldLength) Reach(heldLength);
        held = {};
    }

private:
    // Waits until the clock has come to sample, then says how far it has come.
    U64 ShownUpTo(U64 sample) {
        clock->WaitFor(sample, [this] { return played->IsComplete(); });
        return std::max(sample, clock->SampleNow());
    }

    std::shared_ptr<hostside::Capture> played;
    std::shared_ptr<Playback> clock;
    bool holding = true;
    std::vector<U64> held;
    U64 heldLength = 0;
};

PacedSource::PacedSource(std::unique_ptr<capture::CaptureReader> source,
                         std::shared_ptr<Playback> playback)
    : inner(std::move(source)), clock(std::move(playback)) {}

std::shared_ptr<hostside::Capture> PacedSource::Open(unsigned channelIndex, U32 sampleRateHz) {
    read = inner->Open(channelIndex, sampleRateHz);
    played = std::make_shared<hostside::Capture>(sampleRateHz, read->InitialLevel());
    tap = std::make_shared<PacingTap>(played, clock);
    read->SetEdgeTap(tap);
    return played;
}

void PacedSource::Stream() {
    try {
        tap->Release();
        inner->Stream();
    } catch (const std::exception& error) {
        played->Fail(error.what());  // a run that ended the playing has its reason already
        throw;
    }
    if (read->IsDamaged()) {
        played->Fail(read->DamageReason());
    } else {
        played->Complete();
    }
}

}  // namespace monitor
