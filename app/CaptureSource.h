// Where the samples of a decoding run come from: a capture file, standard
// input or the plug-in's simulated signal. A source is opened in two steps:
// first its header (channels, sample rate), then one channel's capture, which
// Stream fills while the decoder already works on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "hostside/Capture.h"

namespace app {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    // The file name as the user gave it, for messages.
    virtual std::string Name() const = 0;
    virtual std::vector<std::string> ChannelNames() const = 0;
    // 0 when the format carries no sample rate.
    virtual U32 SampleRate() const = 0;
    // Creates the capture of one channel at the rate the run uses.
    virtual std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) = 0;
    // Appends every edge, then completes the capture. Throws UserError when the
    // input turns out to be damaged; what was appended before stays.
    virtual void Stream() = 0;
};

}  // namespace app
