// A capture file or standard input as a capture source, read by the capture
// readers of the format.
#pragma once

#include <memory>

#include "app/CaptureSource.h"
#include "capture/CaptureReader.h"

namespace app {

class FileSource : public CaptureSource {
public:
    explicit FileSource(std::unique_ptr<capture::CaptureReader> reader)
        : reader(std::move(reader)) {}

    std::string Name() const override { return reader->Name(); }
    std::vector<std::string> ChannelNames() const override { return reader->ChannelNames(); }
    U32 SampleRate() const override { return reader->SampleRate(); }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override {
        return reader->Open(channelIndex, sampleRateHz);
    }
    void Stream() override { reader->Stream(); }

private:
    std::unique_ptr<capture::CaptureReader> reader;
};

}  // namespace app
