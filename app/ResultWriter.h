// Where a run's frames and markers go, in the order the plug-in added them.
#pragma once

#include <string>

#include "analyzer/Frame.h"
#include "app/Summary.h"
#include "hostside/AnalyzerSession.h"
#include "packets/Packet.h"

namespace app {

struct FrameView {
    U64 index = 0;
    Frame frame;
    std::string text;   // the longest bubble string
    std::string value;  // the plug-in's table text for the frame
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void WriteFrame(const FrameView& frame) = 0;
    virtual void WriteMarker(const hostside::Marker& marker) = 0;
    // After the frames and markers of a packet; a broken packet's comes
    // before the preamble frame that follows it.
    virtual void WritePacket(const packets::Packet&) {}
    virtual void WriteSummary(const Summary& summary) = 0;
};

}  // namespace app
