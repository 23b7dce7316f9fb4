// A capture file played at its own pace: a source that hands the run the
// edges of another no sooner than the wall clock reaches their time in the
// signal (divided by the speed), and not at all while paused. The file is
// read as usual into a capture of its own that keeps nothing: a tap on it
// passes each batch on, a slice at a time as the clock comes to it.
#pragma once

#include <memory>

#include "capture/CaptureReader.h"
#include "monitor/Playback.h"

namespace monitor {

class PacingTap;

class PacedSource : public capture::CaptureReader {
public:
    PacedSource(std::unique_ptr<capture::CaptureReader> inner, std::shared_ptr<Playback> clock);

    std::string Name() const override { return inner->Name(); }
    std::vector<std::string> ChannelNames() const override { return inner->ChannelNames(); }
    U32 SampleRate() const override { return inner->SampleRate(); }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    U64 ExpectedSamples() const override { return inner->ExpectedSamples(); }
    U64 BytesRead() const override { return inner->BytesRead(); }
    U64 BytesInAll() const override { return inner->BytesInAll(); }

private:
    std::unique_ptr<capture::CaptureReader> inner;
    std::shared_ptr<Playback> clock;
    std::shared_ptr<hostside::Capture> read;    // the file's, keeping nothing
    std::shared_ptr<hostside::Capture> played;  // the run's
    std::shared_ptr<PacingTap> tap;
};

}  // namespace monitor
