// One capture-reader fuzz case: arbitrary bytes as a capture file of one
// format, read the way the program reads it. A bad file may only end in a
// CaptureError; whatever was read must be a capture the decoder can trust.
//
// For raw samples the first byte picks the unit size (1 + byte % 8) and the
// rest is the file; for the other formats every byte is the file.
// Header-only so that the fuzz targets and the regression test share it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"
#include "capture/QuotedText.h"

namespace fuzzcase {

// The fuzz bytes as a file the readers open by path: an in-memory file, so
// fuzzing writes nothing to disk.
class MemoryFile {
public:
    MemoryFile() : fd(memfd_create("railsnoop-fuzz", 0)) {}
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() {
        if (fd >= 0) close(fd);
    }
    // Replaces the content; returns a path that opens it, or "" on failure.
    std::string Hold(const std::uint8_t* data, std::size_t size) {
        if (fd < 0 || ftruncate(fd, 0) != 0) return {};
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = pwrite(fd, data + done, size - done, done);
            if (wrote <= 0) return {};
            done += static_cast<std::size_t>(wrote);
        }
        return "/proc/self/fd/" + std::to_string(fd);
    }

private:
    int fd;
};

// What a capture read to the end must satisfy.
inline std::string CheckCapture(const hostside::Capture& capture) {
    if (!capture.IsComplete()) return "the capture was not completed";
    if (capture.IsDamaged() && capture.DamageReason().empty()) return "damaged without a reason";
    const U64 count = capture.EdgeCount();
    U64 previous = 0;
    for (U64 i = 0; i < count; ++i) {
        const U64 edge = capture.Edge(i);
        if (edge <= previous) {
            std::ostringstream text;
            text << "edge " << i << " at " << edge << " does not follow " << previous;
            return text.str();
        }
        previous = edge;
    }
    if (count > 0 && previous >= capture.TotalSamples()) {
        return "the last edge lies outside the capture's length";
    }
    const bool flipped = count % 2 == 1;
    if ((capture.LevelAtEnd() != capture.InitialLevel()) != flipped) {
        return "the level at the end does not follow from the edges";
    }
    return {};
}

// No message may show more than a bounded excerpt of file content, nor a
// control byte once the program has escaped it for the terminal.
inline constexpr std::size_t MessageLimit = 1024;

inline std::string CheckMessage(const std::string& message) {
    if (message.empty()) return "a capture error without a message";
    const std::string shown = capture::EscapedMessage(message);
    for (unsigned char c : shown) {
        if (c < 0x20 || c == 0x7F) return "a control byte survives escaping: " + shown;
    }
    if (message.size() > MessageLimit) {
        return "a message of " + std::to_string(message.size()) + " bytes: " + shown.substr(0, 200);
    }
    return {};
}

// What a read of one fuzz input left: the capture (when a channel opened),
// the reader's error message, or a broken rule.
struct ReadResult {
    std::shared_ptr<hostside::Capture> capture;
    std::string message;
    std::string fault;
};

inline ReadResult ReadCapture(MemoryFile& file, const std::string& format, const std::uint8_t* data,
                              std::size_t size) {
    ReadResult result;
    unsigned unitSize = 1;
    if (format == "raw") {
        if (size == 0) return result;
        unitSize = 1 + data[0] % 8;
        ++data;
        --size;
    }
    const std::string path = file.Hold(data, size);
    if (path.empty()) return result;  // no memory file: nothing to test
    try {
        auto reader = capture::OpenCaptureReader(path, format, unitSize);
        const std::size_t channels = reader->ChannelNames().size();
        const unsigned channel = channels > 1 && size > 0 ? data[size - 1] % channels : 0;
        const U32 rate = reader->SampleRate() != 0 ? reader->SampleRate() : 1'000'000;
        result.capture = reader->Open(channel, rate);
        try {
            reader->Stream();
        } catch (const capture::CaptureError& error) {
            result.message = error.what();
            if (!result.capture->IsDamaged()) {
                result.fault = "Stream threw but left the capture undamaged";
                return result;
            }
        }
        if (result.message.empty() && result.capture->IsDamaged()) {
            result.fault = "the capture is damaged but Stream did not say so";
            return result;
        }
        result.fault = CheckCapture(*result.capture);
    } catch (const capture::CaptureError& error) {
        result.message = error.what();
    } catch (const std::exception& error) {
        result.fault = std::string("not a capture error: ") + error.what();
        return result;
    }
    if (result.fault.empty() && !result.message.empty())
        result.fault = CheckMessage(result.message);
    return result;
}

// Checks what a reader tells while it reads every channel side by side, as
// the channel search does: each channel's edges increase, the place reached
// never goes back.
class CheckingWatcher : public capture::ChannelWatcher {
public:
    explicit CheckingWatcher(std::size_t channels) : last(channels, 0) {}
    void Edge(unsigned channel, U64 sample) override {
        if (!fault.empty()) return;
        if (channel >= last.size()) {
            fault = "an edge of channel " + std::to_string(channel) + " of " +
                    std::to_string(last.size());
        } else if (sample == 0 || sample <= last[channel]) {
            fault = "channel " + std::to_string(channel) + ": edge at " + std::to_string(sample) +
                    " after " + std::to_string(last[channel]);
        } else {
            last[channel] = sample;
        }
    }
    bool Reached(U64 sample) override {
        if (sample < reached && fault.empty()) fault = "the place reached went back";
        reached = sample;
        return true;
    }
    std::string fault;

private:
    std::vector<U64> last;
    U64 reached = 0;
};

// The same bytes read once more, every channel watched.
inline std::string WatchAndCheck(MemoryFile& file, const std::string& format,
                                 const std::uint8_t* data, std::size_t size) {
    unsigned unitSize = 1;
    if (format == "raw") {
        if (size == 0) return {};
        unitSize = 1 + data[0] % 8;
        ++data;
        --size;
    }
    const std::string path = file.Hold(data, size);
    if (path.empty()) return {};
    try {
        auto reader = capture::OpenCaptureReader(path, format, unitSize);
        const U32 rate = reader->SampleRate() != 0 ? reader->SampleRate() : 1'000'000;
        CheckingWatcher watcher(reader->ChannelNames().size());
        reader->Watch(rate, watcher);
        return watcher.fault;
    } catch (const capture::CaptureError& error) {
        return CheckMessage(error.what());
    } catch (const std::exception& error) {
        return std::string("watching: not a capture error: ") + error.what();
    }
}

inline std::string ReadAndCheck(MemoryFile& file, const std::string& format,
                                const std::uint8_t* data, std::size_t size) {
    const std::string fault = ReadCapture(file, format, data, size).fault;
    return fault.empty() ? WatchAndCheck(file, format, data, size) : fault;
}

}  // namespace fuzzcase
