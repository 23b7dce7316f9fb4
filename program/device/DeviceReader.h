// A logic analyzer driven through libsigrok as a capture source: the same
// two steps as a file (what it offers, then one channel streamed into a
// capture the run decodes as it grows), fed from the device's acquisition.
//
// libsigrok runs the acquisition on a thread of this reader's own, in a
// main loop of its own; each block of samples it hands over goes through the
// same edge scan as raw samples from a pipe, so the decoder sees a block as
// soon as the device sent it. A run of a set length stops at that length;
// one without runs until the capture is ended (an interrupt) or the device
// stops by itself, which is a failure told with the time it happened. With a
// file to keep, the channel's samples are written to a sigrok session as they
// come, finished however the run ends.
//
// Channels asked for beside the track's (ReadBeside: the rails, a RailCom
// detector, an ACK sense) are switched on too and fed from the same blocks,
// each into a capture of its own; the kept file then holds all of them, each
// with the device's name for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/EdgeExtractor.h"
#include "capture/SampleFeed.h"
#include "device/DeviceRequest.h"
#include "device/DeviceScan.h"
#include "device/SigrokContext.h"

struct sr_datafeed_packet;
struct sr_session;

namespace capture {
class SrWriter;
}

namespace device {

class DeviceReader : public capture::CaptureReader {
public:
    // Finds and opens the device; throws capture::CaptureError saying why not
    // (no such driver, nothing found, busy, a rate it does not offer).
    explicit DeviceReader(const DeviceRequest& request);
    ~DeviceReader() override;

    std::string Name() const override { return name; }
    std::vector<std::string> ChannelNames() const override { return description.logicChannels; }
    U32 SampleRate() const override { return static_cast<U32>(rateHz); }
    // Configures the channel and rate, starts the acquisition and waits for
    // the first samples (the level at sample 0).
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    // Follows the acquisition to its end, then completes the capture, or
    // marks it failed with the time the device stopped.
    void Stream() override;
    // Before Open: acquires that channel too (see CaptureReader).
    bool ReadBeside(unsigned channelIndex, Attached attached) override;
    U64 ExpectedSamples() const override { return length; }

    const DeviceDescription& Description() const { return description; }

private:
    static void OnPacket(const struct sr_dev_inst*, const sr_datafeed_packet* packet, void* self);
    static int CheckStop(void* self);
    void Acquire();
    void TakeLogic(const U8* bytes, U64 samples, unsigned unitSize);
    void Keep(const U8* bytes, std::size_t count);
    void StopAcquisition();
    void Configure(unsigned channelIndex, U32 sampleRateHz);
    std::string StoppedText() const;
    void PushSides(const U8* bytes, std::size_t count);
    void EndSides(const std::string* failure);
    void OpenKeep(U32 sampleRateHz, const U8* first);
    void KeepLevels(const U8* bytes, std::size_t count);

    // A channel acquired beside the track's.
    struct Side {
        unsigned index;  // among the logic channels
        Attached attached;
        unsigned bit = 0;
        std::optional<capture::SampleFeed> feed;
        bool gone = false;  // its capture was ended by the run
    };

    DeviceRequest request;
    SigrokContext context;
    sr_dev_inst* device = nullptr;
    bool opened = false;
    DeviceDescription description;
    std::string name;
    U64 rateHz = 0;
    U64 length = 0;    // samples to take; 0: until the capture is ended
    unsigned bit = 0;  // the chosen channel's bit in a sample
    std::string channelName;

    std::thread acquisition;
    sr_session* session = nullptr;  // the acquisition thread's
    std::mutex mutex;
    std::condition_variable changed;
    bool samplesArrived = false;  // under mutex until attached
    bool ended = false;           // the acquisition is over (under mutex)
    std::atomic<bool> attached{false};
    // Stream was called: the run has set up the capture (its edge tap), so
    // samples may go on into it from the acquisition thread.
    std::atomic<bool> streaming{false};
    std::atomic<bool> stopAsked{false};
    std::string failure;  // why the acquisition ended early, set before `ended`

    std::optional<capture::SampleFeed> feed;
    std::shared_ptr<hostside::Capture> capture;
    std::atomic<U64> samplesTaken{0};
    std::optional<capture::EdgeExtractor> keepScan;
    std::vector<U64> keepEdges;
    std::size_t keepHeld = 0;
    std::unique_ptr<capture::SrWriter> keep;

    std::vector<Side> sides;
    unsigned unitSize = 0;
    // With sides, the kept file holds every acquired channel (bit k: the
    // k-th in the device's order; five at most: the track, two rails, a
    // detector, an ACK sense) and is written from the levels.
    std::vector<unsigned> keptBits;
    std::vector<std::string> keptNames;
    std::vector<U8> keepFirst;  // the first block, kept once the file is open
    U64 keepMask = 0;
    U64 keepLast = 0;
    U64 keepSample = 0;
};

}  // namespace device
