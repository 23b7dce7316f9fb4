#include "run/CaptureLength.h"

namespace app {

U64 ExpectedLength(const capture::CaptureReader& source, const hostside::Capture& capture) {
    if (capture.IsComplete()) {
        return capture.TotalSamples();
    }
    if (const U64 stated = source.ExpectedSamples()) {
        return stated;
    }
    // A text format's samples come at about the same rate as its bytes.
    const U64 read = source.BytesRead();
    const U64 size = source.BytesInAll();
    if (size == 0 || read == 0) {
        return 0;
    }
    const double part = static_cast<double>(read) / static_cast<double>(size);
    return static_cast<U64>(static_cast<double>(capture.TotalSamples()) / part);
}

}  // namespace app
