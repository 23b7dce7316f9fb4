/*
 * Gives the words shown for frame kinds and marker types, and adds frames to a run's totals one at
 * a time.
 */
#include "output/Summary.h"

#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace app {

const char* KindWord(U64 frameKind) {
    return FrameKind::Word(frameKind, "Unknown");
}

const char* MarkerName(MarkerType type) {
    return MarkerTypes::Name(type, "other");
}

// Each frame raises exactly one kind counter, which keeps Frames() equal to the frames counted.
// The error flag is counted on top of the kind.
void Summary::Count(const Frame& frame) {
    switch (frame.frameKind) {
        case FrameKind::Preamble:
            ++preambles;
            break;
        case FrameKind::Data:
            ++dataFrames;
            break;
        case FrameKind::Checksum:
            ++checksums;
            break;
        default:
            ++unknownFrames;
            break;
    }
    if (frame.frameFlags & FrameErrorFlag) {
        ++flaggedFrames;
    }
}

}  // namespace app
