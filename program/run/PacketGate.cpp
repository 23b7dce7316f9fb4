#include "run/PacketGate.h"

#include "packets/PacketText.h"
#include "vocabulary/FrameKind.h"

namespace app {

namespace {

// Frames and markers held for one packet at most; a DCC packet has a few
// dozen, only a signal gone wrong has more.
constexpr std::size_t HeldLimit = 1024;

packets::FrameItem ItemOf(const Frame& frame) {
    return {frame.frameKind, frame.startSample, frame.endSample, frame.dataValue,
            (frame.frameFlags & FrameErrorFlag) != 0};
}

}  // namespace

PacketGate::PacketGate(Output& inner, const packets::ReaderChoices& choices,
                       const packets::PacketFilter& filter, U32 sampleRateHz)
    : inner(inner),
      reader(choices, sampleRateHz),
      filter(filter),
      notes(inner.TextsNeeded().note),
      holds(this->filter.Active() || notes) {}

void PacketGate::WriteFrame(const FrameView& frame) {
    // A preamble closes a packet that broke off before it.
    if (const packets::Packet* closed = assembler.AddFrame(ItemOf(frame.frame))) Close(*closed);
    if (flow == Flow::Pass) inner.WriteFrame(frame);
    if (flow != Flow::Hold) return;
    HoldFrame(frame);
    if (assembler.HasChecksum()) {
        Decide(*assembler.Building());
    } else if (heldCount >= HeldLimit) {
        Decide(*assembler.Building());  // too long to be a packet a filter could pick
    }
}

void PacketGate::WriteMarker(const hostside::Marker& marker) {
    const packets::Packet* closed = assembler.AddMarker({marker.type, marker.sample});
    if (flow == Flow::Pass) inner.WriteMarker(marker);
    if (flow == Flow::Hold) HoldMarker(marker);
    if (closed) {
        Close(*closed);
    } else if (flow == Flow::Hold && heldCount >= HeldLimit) {
        Release(!filter.Active());  // markers with no packet: keep them bounded too
    }
}

void PacketGate::HoldFrame(const FrameView& frame) {
    if (!holds) {
        inner.WriteFrame(frame);
        ++heldCount;
        return;
    }
    if (heldCount == held.size()) held.emplace_back();
    Held& item = held[heldCount++];
    item.isFrame = true;
    item.frame.CopyFrom(frame);
    item.frame.note.clear();  // the gate's own, once the packet is read
    lastFrame = heldCount - 1;
    heldFrames = true;
}

void PacketGate::HoldMarker(const hostside::Marker& marker) {
    if (!holds) {
        inner.WriteMarker(marker);
        ++heldCount;
        return;
    }
    if (heldCount == held.size()) held.emplace_back();
    Held& item = held[heldCount++];
    item.isFrame = false;
    item.marker = marker;
}

const packets::Packet& PacketGate::Measured(const packets::Packet& packet) {
    // What is measured is put on the packet's faults: none, nothing to copy.
    if (measure == nullptr || packet.faultCount == 0) return packet;
    measured = packet;
    measure->Measure(measured);
    return measured;
}

void PacketGate::Decide(const packets::Packet& built) {
    const packets::Packet& packet = Measured(built);
    reading = reader.Read(packet);
    decided = true;
    shown = filter.Accepts(packet, reading);
    if (shown && heldFrames && notes) {
        packets::ShortText note = packets::PacketSummaryText(packet, reading);
        if (reading.meaningful) {
            const packets::ShortText faults = packets::FaultText(packet);
            if (!faults.Empty()) note.Add("; ").Add(faults.View());
        }
        held[lastFrame].frame.note.assign(note.View());
    }
    Release(shown);
    flow = shown ? Flow::Pass : Flow::Drop;
}

void PacketGate::Close(const packets::Packet& packet) {
    if (!decided) Decide(packet);
    if (shown) {
        inner.WritePacket(Measured(packet), reading);
    } else {
        inner.SkipPacket(packet, reading);
    }
    decided = false;
    flow = Flow::Hold;
}

void PacketGate::Release(bool show) {
    for (std::size_t i = 0; holds && show && i < heldCount; ++i) {
        if (held[i].isFrame) {
            inner.WriteFrame(held[i].frame);
        } else {
            inner.WriteMarker(held[i].marker);
        }
    }
    heldCount = 0;
    heldFrames = false;
}

void PacketGate::WriteSummary(const Summary& summary) {
    // A packet still open when the capture ends was cut off by it.
    if (const packets::Packet* closed = assembler.Finish()) {
        packets::Packet cut = *closed;
        cut.cutOff = true;
        Close(cut);
    }
    Release(!filter.Active());  // markers after the last packet belong to none
    Summary withPackets = summary;
    withPackets.tally = &reader.Tally();
    withPackets.layout = &reader.LayoutState();
    inner.WriteSummary(withPackets);
}

}  // namespace app
