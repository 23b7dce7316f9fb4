// Reads a capture source on a thread of its own while the run works on what
// has arrived; a failure marks the capture damaged from where it stopped, so
// the run still ends and shows what came before.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "capture/CaptureReader.h"
#include "hostside/Capture.h"

namespace app {

class SourceReader {
public:
    SourceReader(capture::CaptureReader& source, std::shared_ptr<hostside::Capture> capture);
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;
    ~SourceReader();

    // Ends the reading early: the capture takes no more edges, so a reader
    // stops at its next piece. False when it has not stopped within the time
    // (it waits for input that does not come): then it cannot be joined.
    bool StopWithin(std::chrono::milliseconds grace);
    // The reading ended because memory ran out (not damage: the capture
    // ends there, failed with that reason).
    bool RanOutOfMemory() const { return outOfMemory.load(); }

private:
    void Read(capture::CaptureReader& source);

    std::shared_ptr<hostside::Capture> capture;
    std::atomic<bool> outOfMemory{false};
    std::promise<void> ended;
    std::thread thread;
};

// Says on standard error where a capture is damaged and what that means for
// the results already shown. The reader's reason names the file and the place.
void ReportDamage(const std::string& name, const std::string& reason);

}  // namespace app
