/*
 * Turns time-stamped level settings into edges, gathers them in a vector and appends them to the
 * attached capture in batches. Attach passes on the initial level as it stands at that moment, and
 * Finish and Fail need it to have been called; until then edges pile up here.
 */
#include "capture/LevelChanges.h"

namespace capture {
namespace {

constexpr std::size_t BatchEdges = 4096;

}  // namespace

LevelChanges::LevelChanges() { edges.reserve(BatchEdges + 1); }

void LevelChanges::Set(U64 sample, bool high) {
    Reach(sample);
    if (!settled) {
        initialLevel = level = high;
        return;
    }
    if (high == level) return;
    level = high;
    // From low, high and then low at sample 7: the second call finds 7 at the back and removes it.
    if (!edges.empty() && edges.back() == sample) {
        edges.pop_back();
        return;
    }
    edges.push_back(sample);
    if (edges.size() > BatchEdges && capture) Flush(false);
}

void LevelChanges::Reach(U64 sample) {
    ReachEnd(sample);
    if (sample + 1 > length) length = sample + 1;
}

void LevelChanges::ReachEnd(U64 sample) {
    if (sample > 0) settled = true;
    if (sample > length) length = sample;
}

std::shared_ptr<hostside::Capture> LevelChanges::Attach(U32 sampleRateHz) {
    capture = std::make_shared<hostside::Capture>(sampleRateHz,
                                                  initialLevel ? BitHigh : BitLow);
    return capture;
}

// Keeps the newest edge back unless all: a change at its sample may still cancel it.
void LevelChanges::Flush(bool all) {
    const std::size_t keep = (all || edges.empty()) ? 0 : 1;
    capture->AppendEdges(edges.data(), edges.size() - keep);
    // With 5 and 9 held, 5 has been appended, 9 moves to the front and the capture is extended
    // only to 9, so the level at sample 9 stays open.
    if (keep) edges.front() = edges.back();
    edges.resize(keep);
    capture->ExtendTo(all ? length : (keep ? edges.front() : length));
}

void LevelChanges::HandOn() {
    if (capture) Flush(false);
}

void LevelChanges::Finish() {
    Flush(true);
    capture->Complete();
}

void LevelChanges::Fail(const std::string& reason) {
    Flush(true);
    capture->Fail(reason);
}

}  // namespace capture
