// What the live screen shows, kept up as packets come: the layout's state,
// how often each address is refreshed, packets a second, and the faults by
// kind with the last one's place and numbers, and the timing measured so
// far. Its size follows the addresses and kinds seen, never the length of
// the run.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "monitor/TimingSoFar.h"
#include "packets/Layout.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"
#include "railcom/CutoutAnswer.h"
#include "railcom/PacketContext.h"

namespace monitor {

struct Refresh {
    std::string who;  // "loco 3", "accessory 140"
    std::uint64_t packets = 0;
    std::uint64_t firstEnd = 0;  // sample of the first packet's end bit
    std::uint64_t lastEnd = 0;
    std::uint64_t widestGap = 0;  // samples between two packets to the address
};

struct FaultTally {
    std::uint64_t count = 0;
    std::uint64_t lastSample = 0;
    std::string lastNumbers;  // "half-bits 58 and 66 µs (limit 6 µs)"; empty when unmeasured
};

class MonitorBoard {
public:
    explicit MonitorBoard(std::uint32_t sampleRateHz);

    void Take(const packets::Packet& packet, const packets::Reading& reading);
    // A cutout read on a RailCom detector's channel, after its packet.
    void TakeAnswer(const railcom::CutoutAnswer& answer, const railcom::PacketContext& context);
    // The timing as measured up to now (it is the whole run's: clearing the
    // counts leaves it).
    void TakeTiming(TimingSoFar soFar) { timing = std::move(soFar); }
    // Counts start again from here; the layout's state is kept.
    void ClearCounts();

    std::uint32_t SampleRate() const { return rateHz; }
    std::uint64_t Packets() const { return packets; }
    std::uint64_t WithoutMeaning() const { return withoutMeaning; }
    // Packets the signal broke off, and the one the end of the input cut off.
    std::uint64_t BrokenOff() const { return brokenOff; }
    std::uint64_t CutOff() const { return cutOff; }
    // Packets whose end bit lies in the last second before the latest one.
    std::uint64_t PacketsLastSecond() const;
    std::uint64_t LatestSample() const { return latest; }
    const packets::Layout& Layout() const { return layout; }
    // In the layout's order: by space, then by address.
    using AddressKey = std::tuple<int, bool, std::uint32_t, std::string>;
    const std::map<AddressKey, Refresh>& RefreshByAddress() const { return refresh; }
    const std::map<std::string, FaultTally>& FaultsByKind() const { return faults; }

    struct Answers {
        bool detector = false;  // a detector's channel is read
        std::uint64_t cutouts = 0;
        std::uint64_t answered = 0;
        std::uint64_t datagrams = 0;
        std::uint64_t lastSample = 0;
        std::string last;  // the last datagram, in words
    };
    const Answers& RailcomAnswers() const { return answers; }
    const TimingSoFar& Timing() const { return timing; }

private:
    static constexpr unsigned Buckets = 10;  // tenths of the last second

    void CountInSecond(std::uint64_t endSample);
    void CountFault(const packets::Fault& fault, const packets::Packet& packet);

    std::uint32_t rateHz;
    std::uint64_t bucketSamples;
    packets::Layout layout;
    std::uint64_t packets = 0;
    std::uint64_t withoutMeaning = 0;
    std::uint64_t brokenOff = 0;
    std::uint64_t cutOff = 0;
    std::uint64_t latest = 0;
    std::array<std::uint64_t, Buckets> bucketCount{};
    std::array<std::uint64_t, Buckets> bucketId{};
    std::map<AddressKey, Refresh> refresh;
    std::map<std::string, FaultTally> faults;
    Answers answers;
    TimingSoFar timing;
};

}  // namespace monitor
