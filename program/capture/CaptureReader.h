// A capture file (or standard input) read in two steps: first what it holds
// (channel names, sample rate), then one channel, whose capture fills while
// the decoder already works on it.
//
//   auto reader = OpenCaptureReader(path, "sr", 1);
//   auto capture = reader->Open(channel, rate);  // attach to the session, start it
//   reader->Stream();                            // appends edges, then completes
//
// Stream holds no more than one read buffer of samples: memory grows with the
// edges only. When the input turns out to be damaged, Stream keeps what it has
// appended, marks the capture failed with the reason and throws CaptureError
// with the same reason.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "capture/ChannelWatcher.h"
#include "hostside/Capture.h"

namespace capture {

class CaptureReader {
public:
    virtual ~CaptureReader() = default;

    // The file as the user named it ("standard input" for "-").
    virtual std::string Name() const = 0;
    virtual std::vector<std::string> ChannelNames() const = 0;
    // The sample rate the file states, 0 when it states none.
    virtual U32 SampleRate() const = 0;
    // Reads as far as the channel's level at sample 0 and creates its capture
    // at sampleRateHz (a rate other than SampleRate() relabels the time of
    // formats that carry time stamps). Throws CaptureError for a rate of 0
    // or an unknown channel.
    virtual std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) = 0;
    // Reads the rest, then completes the capture.
    virtual void Stream() = 0;
    // Before Open: reads channelIndex too, in the same pass as the chosen
    // channel, into a capture of its own at the chosen rate. Open hands it to
    // attached once made, on Open's thread, holding the edges read so far (a
    // tap set then still sees them first); it is completed or failed with the
    // chosen one, and let go of when it takes no more edges. False when this reader cannot: read the channel
    // with a reader of its own.
    using Attached = std::function<void(std::shared_ptr<hostside::Capture>)>;
    virtual bool ReadBeside(unsigned /*channelIndex*/, Attached /*attached*/) { return false; }
    // Instead of Open and Stream: reads every channel from the start in one
    // pass at sampleRateHz, telling watcher each one's edges, until the input
    // ends or the watcher has seen enough. Throws CaptureError where the
    // input is damaged (what came before was told).
    virtual void Watch(U32 sampleRateHz, ChannelWatcher& watcher);

    // For progress, from any thread while Stream runs. The capture's length
    // in samples when the input states it before it is read (a session's
    // chunk sizes, a raw file's size), else 0.
    virtual U64 ExpectedSamples() const { return 0; }
    // Bytes of the input read so far, and its size (0 when not known, as for
    // a pipe): how far a text format has got.
    virtual U64 BytesRead() const { return 0; }
    virtual U64 BytesInAll() const { return 0; }
};

// format is "sr", "vcd", "csv" or "raw"; unitSize matters for raw only.
// Throws CaptureError when the file cannot be opened or its header is bad.
std::unique_ptr<CaptureReader> OpenCaptureReader(const std::string& path, const std::string& format,
                                                 unsigned unitSize);

}  // namespace capture
