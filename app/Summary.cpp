/*
 * Tallies frames by kind and by error flag, and supplies the words shown for frame kinds and
 * marker types.
 */
#include "app/Summary.h"

#include "decoder/FrameKind.h"
#include "decoder/MarkerTypes.h"

namespace app {

const char* KindWord(U64 frameKind) { return FrameKind::Word(frameKind, "Unknown"); }

const char* MarkerName(MarkerType type) {
    switch (type) {
        case OutOfProfileMarker:
            return "out of profile";
        case BitTimingMarker:
            return "bit timing";
        case ErrorMarker:
            return "error";
        case PacketEndMarker:
            return "packet end";
        case StartBitMarker:
            return "start bit";
        default:
            return "other";
    }
}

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
        // Unlisted kinds are counted too, so each call raises exactly one of the four kind
        // counters.
        default:
            ++unknownFrames;
            break;
    }
    // Tested apart from the kind: a checksum frame with this flag raises both checksums and
    // flaggedFrames.
    if (frame.frameFlags & FrameErrorFlag) {
        ++flaggedFrames;
    }
}

}  // namespace app
