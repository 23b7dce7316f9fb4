// A channel beside the track read in the same run: the RailCom detector's
// line read as UART bytes, or the programming track's current sense read as
// pulses. A source that can reads it in its own pass over the samples (a
// session's chunks are inflated once for all channels); else a reader of its
// own does, on a thread of its own. Its capture stores no edge: a tap reads
// each batch as it comes and hands what it found to the hub.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "capture/CaptureReader.h"
#include "run/AnswerHub.h"

namespace app {

enum class SideRole { Detector, Ack };

class SideChannel {
public:
    using Reopen = std::function<std::unique_ptr<capture::CaptureReader>()>;

    // source: the run's, not opened yet; it is asked to read the channel too.
    SideChannel(capture::CaptureReader& source, const Reopen& reopen, unsigned channel, U32 rateHz,
                SideRole role, AnswerHub& hub);
    // Stops the reader if it still reads, and waits for its thread.
    ~SideChannel();
    SideChannel(const SideChannel&) = delete;
    SideChannel& operator=(const SideChannel&) = delete;

    // Empty when it read to the end; else why not.
    std::string Failure() const;

private:
    void Read(const Reopen& reopen, unsigned channel, U32 rateHz, SideRole role);
    // Puts the tap on opened; ended, when set, is told once it has read the last edge.
    void Tap(const std::shared_ptr<hostside::Capture>& opened, U32 rateHz,
             std::function<void()> ended);

    AnswerHub& hub;
    SideRole role;
    std::shared_ptr<hostside::Capture> capture;  // set by the thread
    std::mutex mutex;
    std::string failure;
    std::thread thread;
};

}  // namespace app
