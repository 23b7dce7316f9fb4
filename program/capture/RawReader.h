// Raw binary samples: unitSize bytes a sample, bit k = channel k, no header,
// from a file or standard input ("-"). The format states no sample rate.
// Channels are named 0, 1, ... after their bit, as sigrok names the channels
// of raw binary input.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/InputFile.h"
#include "capture/SampleFeed.h"

namespace capture {

class RawReader : public CaptureReader {
public:
    RawReader(const std::string& path, unsigned unitSize);

    std::string Name() const override { return input.Name(); }
    std::vector<std::string> ChannelNames() const override;
    U32 SampleRate() const override { return 0; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    void Watch(U32 sampleRateHz, ChannelWatcher& watcher) override;
    U64 ExpectedSamples() const override { return input.Size() / unitSize; }

private:
    bool ReadPiece();

    InputFile input;
    unsigned unitSize;
    std::vector<U8> buffer;
    std::optional<SampleFeed> feed;
};

}  // namespace capture
