// A channel beside the track read in the same run by a reader of its own, on
// a thread of its own: the RailCom detector's line read as UART bytes, or the
// programming track's current sense read as pulses. Its capture stores no
// edge: a tap reads each batch as it comes and hands what it found to the hub.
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

    SideChannel(const Reopen& reopen, unsigned channel, U32 rateHz, SideRole role, AnswerHub& hub);
    // Stops the reader if it still reads, and waits for its thread.
    ~SideChannel();
    SideChannel(const SideChannel&) = delete;
    SideChannel& operator=(const SideChannel&) = delete;

    // Empty when it read to the end; else why not.
    std::string Failure() const;

private:
    void Read(const Reopen& reopen, unsigned channel, U32 rateHz, SideRole role);

    AnswerHub& hub;
    SideRole role;
    std::shared_ptr<hostside::Capture> capture;  // set by the thread
    std::mutex mutex;
    std::string failure;
    std::thread thread;
};

}  // namespace app
