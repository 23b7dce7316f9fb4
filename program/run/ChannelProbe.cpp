#include "run/ChannelProbe.h"

#include <chrono>
#include <thread>

#include "run/DccActivity.h"

namespace app {

namespace {

// Enough half-bits for several packets.
constexpr U64 ProbeEdges = 600;
// A DCC signal has an edge at least every 12 ms: a channel quiet this long
// at its start carries none.
constexpr U64 ProbeSeconds = 5;

// Reads the channel on a thread until enough is seen, then stops the reader:
// a capture that takes no more edges makes it stop at its next piece.
ChannelActivity Probe(capture::CaptureReader& reader, unsigned index, U32 rate) {
    std::shared_ptr<hostside::Capture> capture = reader.Open(index, rate);
    std::thread reading([&reader] {
        try {
            reader.Stream();
        } catch (const std::exception&) {
            // the stop below, or damage: either way what was read is judged
        }
    });
    const U64 sampleLimit = U64{rate} * ProbeSeconds;
    while (!capture->IsComplete() && capture->EdgeCount() < ProbeEdges &&
           capture->TotalSamples() < sampleLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    capture->Fail("enough read to find the DCC channel");
    reading.join();
    std::vector<std::uint64_t> edges;
    const U64 count = std::min(capture->EdgeCount(), ProbeEdges);
    for (U64 i = 0; i < count; ++i) {
        edges.push_back(capture->Edge(i));
    }
    return {index, reader.ChannelNames().at(index), capture->EdgeCount(), capture->TotalSamples(),
            LooksLikeDcc(edges, rate)};
}

}  // namespace

std::vector<ChannelActivity> ProbeChannels(
    const std::function<std::unique_ptr<capture::CaptureReader>()>& open, unsigned channelCount,
    U32 sampleRateHz) {
    std::vector<ChannelActivity> channels;
    for (unsigned index = 0; index < channelCount; ++index) {
        std::unique_ptr<capture::CaptureReader> reader = open();
        channels.push_back(Probe(*reader, index, sampleRateHz));
    }
    return channels;
}

}  // namespace app
