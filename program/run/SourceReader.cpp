/*
 * Runs a source's Stream on its own thread and turns the way it ended into state the run can
 * check: a failed capture, the out-of-memory flag, or neither. The destructor waits for that
 * thread, so the source must outlive this object.
 */
#include "run/SourceReader.h"

#include <exception>
#include <iostream>
#include <new>

#include "capture/QuotedText.h"
#include "capture/ReadStop.h"

namespace app {

// The thread is the last member, so the capture, flag and promise exist before Read uses them.
SourceReader::SourceReader(capture::CaptureReader& source,
                           std::shared_ptr<hostside::Capture> capture)
    : capture(std::move(capture)), thread([this, &source] { Read(source); }) {}

SourceReader::~SourceReader() {
    thread.join();
}

bool SourceReader::StopWithin(std::chrono::milliseconds grace) {
    capture->Fail("reading stopped by an interrupt");
    // The future can be fetched from the promise only once, so StopWithin may be called only once.
    return ended.get_future().wait_for(grace) == std::future_status::ready;
}

void SourceReader::Read(capture::CaptureReader& source) {
    try {
        source.Stream();
    } catch (const capture::ReadStopped&) {
        // The interrupt's own stop, no damage: the run's end reports it.
    } catch (const std::bad_alloc&) {
        // Set before the capture fails, so whoever sees that failure already finds the flag set.
        outOfMemory.store(true);
        capture->Fail("out of memory");
    } catch (const std::exception& error) {
        capture->Fail(error.what());  // the first reason given is the one kept
    }
    // Reached after a normal end and after each caught exception, which is what StopWithin waits
    // for.
    ended.set_value();
}

void ReportDamage(const std::string& name, const std::string& reason) {
    // The name is put in front only when the reason does not already contain it.
    const std::string where = reason.find(name) == std::string::npos ? name + ": " : "";
    std::cerr << "railsnoop: " << capture::EscapedMessage(where + reason)
              << " (the capture is damaged from there on: the results above are only those "
                 "decoded before it)\n";
}

}  // namespace app
