// A command station with RailCom cutouts and the decoders' answers, as a
// logic analyzer with five probes sees them: the track signal across the
// rails (low in the cutout), rail P and rail N against the booster's ground
// (both low in the cutout), the RailCom detector's line (idle high) and the
// programming track's current sense (high while a decoder acknowledges).
// Nominal DCC timing in whole microseconds, as the plain track signal has;
// after a cutout the preamble goes on with four bits fewer, the cutout
// standing in for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "railcom/AnswerPlan.h"

namespace railcom {

// When each rail's edges come after the track's, in µs: a rail that lags, or
// one slow to rise to the probe's threshold.
struct RailDelays {
    unsigned pRiseUs = 0, pFallUs = 0;
    unsigned nRiseUs = 0, nFallUs = 0;
};

enum AnsweredChannel : unsigned { DccProbe, RailP, RailN, Detector, AckSense, AnsweredChannels };

std::vector<std::string> AnsweredChannelNames();

class AnsweredTrack {
public:
    explicit AnsweredTrack(std::uint32_t sampleRateHz, RailDelays railDelays = {})
        : rate(sampleRateHz), delays(railDelays) {}

    // Levels at sample 0: bit k is channel k.
    static std::uint8_t InitialLevels();

    // Calls change(sample, levels) for each sample at which any level changes,
    // in order, up to where this packet's signal has gone.
    template <typename Change>
    void AddPacket(std::span<const std::uint8_t> data, unsigned preambleBits,
                   const AnswerPlan& plan, Change&& change) {
        Plan(data, preambleBits, plan);
        Flush(nowUs, change);
    }
    // Everything still pending (an acknowledgement running past the last packet).
    template <typename Change>
    void Finish(Change&& change) {
        Flush(~std::uint64_t{0}, change);
    }
    // The capture's length in samples, once finished.
    std::uint64_t Length() const;

private:
    struct Event {
        std::uint64_t us;
        std::uint64_t order;
        unsigned channel;
        bool level;
    };

    void Plan(std::span<const std::uint8_t> data, unsigned preambleBits, const AnswerPlan& plan);
    void Half(unsigned us);
    void Drive(bool high);
    void At(std::uint64_t us, unsigned channel, bool level);
    void Rail(std::uint64_t us, unsigned channel, bool level);
    void Answer(std::uint64_t endBitUs, const AnswerPlan& plan);
    void SortPending();

    template <typename Change>
    void Flush(std::uint64_t untilUs, Change& change) {
        SortPending();
        std::size_t i = 0;
        for (; i < pending.size() && pending[i].us <= untilUs; ++i) {
            const Event& e = pending[i];
            const std::uint8_t bit = static_cast<std::uint8_t>(1U << e.channel);
            const std::uint8_t next = e.level ? (levels | bit) : (levels & ~bit);
            const std::uint64_t sample = e.us * rate / 1'000'000;
            if (sample != changedAt && levels != written) {
                change(changedAt, levels);
                written = levels;
            }
            levels = static_cast<std::uint8_t>(next);
            changedAt = sample;
            lastUs = e.us > lastUs ? e.us : lastUs;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (untilUs == ~std::uint64_t{0} && levels != written) {
            change(changedAt, levels);
            written = levels;
        }
    }

    std::uint32_t rate;
    RailDelays delays;
    std::uint64_t nowUs = 0;
    bool trackHigh = true;
    bool afterCutout = false;
    std::uint64_t order = 0;
    std::vector<Event> pending;
    std::uint8_t levels = InitialLevels();
    std::uint8_t written = InitialLevels();
    std::uint64_t changedAt = 0;
    std::uint64_t lastUs = 0;
};

}  // namespace railcom
