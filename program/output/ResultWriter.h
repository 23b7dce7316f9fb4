// Where a run's frames and markers go, in the order the plug-in added them.
#pragma once

#include <string>
#include <string_view>

#include "analyzer/Frame.h"
#include "output/Summary.h"
#include "hostside/AnalyzerSession.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"

namespace app {

struct FrameView {
    U64 index = 0;
    Frame frame;
    std::string text;   // the longest bubble string
    std::string value;  // the plug-in's table text for the frame
    // On the last frame of a packet, once the packet is read: what it means
    // and what is wrong with it (see PacketGate).
    std::string note;
};

// Which of a frame's texts a writer prints: those it does not are never built.
struct FrameTexts {
    bool bubble = true;  // FrameView::text
    bool value = true;   // FrameView::value
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual FrameTexts TextsNeeded() const { return {}; }
    virtual void WriteFrame(const FrameView& frame) = 0;
    virtual void WriteMarker(const hostside::Marker& marker) = 0;
    // A marker with what was measured where it is (FaultNotes): "bit timing:
    // halves 58 and 66 µs, skew 8 µs > 6 µs". Writers that show no text write
    // the marker alone.
    virtual void WriteMarkerNote(const hostside::Marker& marker, std::string_view) {
        WriteMarker(marker);
    }
    // A packet read and let through (PacketGate), after its frames and markers.
    virtual void WritePacket(const packets::Packet&, const packets::Reading&) {}
    // The end of a batch of frames and markers: what was written should
    // reach the reader now.
    virtual void EndBatch() {}
    virtual void WriteSummary(const Summary& summary) = 0;
};

}  // namespace app
