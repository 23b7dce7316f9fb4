/*
 * Builds packets from a stream of frames and markers, one at a time. A preamble frame opens a
 * packet, data and checksum frames fill it, and the end marker, the next preamble or Finish closes
 * it and hands it out. Fault markers that arrive while no packet is taking bytes wait in a ring
 * until a preamble claims them or lets them go. Frames and markers must come in the order of the
 * signal, since each is judged by the state the earlier ones left.
 */
#include "packets/PacketAssembler.h"

#include <algorithm>
#include <limits>

#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace packets {

namespace {

// Other marker types are no faults: the answer is false and type stays as it was.
bool FaultOf(std::uint32_t markerType, FaultType& type) {
    switch (markerType) {
        case OutOfProfileMarker:
            type = FaultType::OutOfProfile;
            return true;
        case BitTimingMarker:
            type = FaultType::BitTiming;
            return true;
        case ErrorMarker:
            type = FaultType::Error;
            return true;
        default:
            return false;
    }
}

}  // namespace

const Packet* PacketAssembler::AddFrame(const FrameItem& frame) {
    switch (frame.kind) {
        case FrameKind::Preamble: {
            // A packet still open broke off: this preamble starts the next.
            const Packet* closed = open ? Close() : nullptr;
            // Closing has to come first, because opening overwrites building. The closed packet is
            // handed out from a copy, so it survives this.
            OpenPacket(frame);
            return closed;
        }
        case FrameKind::Data:
            AddByteFrame(frame);
            return nullptr;
        case FrameKind::Checksum:
            AddChecksumFrame(frame);
            return nullptr;
        default:
            return nullptr;
    }
}

const Packet* PacketAssembler::AddMarker(const MarkerItem& marker) {
    if (marker.type == PacketEndMarker) {
        // An end marker counts only after a checksum frame. Without one an open packet stays open,
        // and the next preamble or Finish closes it as broken.
        if (!open || !haveChecksum) {
            return nullptr;
        }
        building.end = marker.sample;
        lastSample = marker.sample;
        return Close();
    }
    AddFaultMarker(marker);
    return nullptr;
}

const Packet* PacketAssembler::Finish() {
    // No preamble will come to claim the markers still held, so they are let go.
    pendingCount = 0;
    pendingDropped = 0;
    return open ? Close() : nullptr;
}

void PacketAssembler::OpenPacket(const FrameItem& preamble) {
    building = Packet{};
    building.number = nextNumber;
    building.start = preamble.start;
    building.startBit = preamble.end;
    building.end = preamble.end;
    building.preambleBits = static_cast<std::uint32_t>(preamble.value & 0xFFFF);
    building.preambleShort = preamble.flagged;
    open = true;
    haveChecksum = false;
    lastSample = preamble.end;
    // Must follow the reset of building, which would wipe the adopted faults, and precede Retype,
    // which finds the preamble's own error marker only among faults already adopted.
    AdoptPending(preamble.start);
    if (preamble.flagged) {
        Retype(preamble, FaultType::ShortPreamble);
    }
}

void PacketAssembler::AddByteFrame(const FrameItem& frame) {
    if (!open || haveChecksum) {
        return;  // a byte outside a packet: nothing the plug-in makes
    }
    building.AddByte(static_cast<std::uint8_t>(frame.value & 0xFF));
    building.end = frame.end;
    lastSample = std::max(lastSample, frame.end);
}

// A bad checksum's frame holds expected * 256 + received.
void PacketAssembler::AddChecksumFrame(const FrameItem& frame) {
    if (!open || haveChecksum) {
        return;
    }
    const auto received = static_cast<std::uint8_t>(frame.value & 0xFF);
    // The checksum goes in like any byte, which makes it the last of bytes and part of the XOR.
    building.AddByte(received);
    building.checksum = frame.flagged ? ChecksumVerdict::Bad : ChecksumVerdict::Ok;
    // For example a flagged value of 0x3C5A means 0x5A was received and 0x3C expected.
    building.expectedChecksum =
        frame.flagged ? static_cast<std::uint8_t>((frame.value >> 8) & 0xFF) : received;
    if (frame.flagged) {
        Retype(frame, FaultType::Checksum);
    }
    building.end = frame.end;
    lastSample = std::max(lastSample, frame.end);
    haveChecksum = true;
}

void PacketAssembler::AddFaultMarker(const MarkerItem& marker) {
    Fault fault;
    if (!FaultOf(marker.type, fault.type)) {
        return;
    }
    fault.sample = marker.sample;
    if (!open || haveChecksum) {
        HoldPending(fault);  // may belong to the preamble of the next packet
        return;
    }
    // The bytes finished so far give the index of the one being read: after two bytes a fault
    // belongs to byte 2. The count can grow past the bytes kept, so it is capped to keep the
    // narrower signed index from turning negative.
    const std::uint32_t index =
        std::min<std::uint32_t>(building.byteCount, std::numeric_limits<std::int16_t>::max());
    fault.byte = static_cast<std::int16_t>(index);
    building.AddFault(fault);
    lastSample = std::max(lastSample, marker.sample);
}

void PacketAssembler::HoldPending(const Fault& fault) {
    // When the ring is full its oldest marker makes room, and its sample is remembered as the
    // newest one dropped. With four slots, say, and pendingFirst at 3, slot 3 is freed,
    // pendingFirst wraps to 0 and the new fault goes into slot 3.
    if (pendingCount == pending.size()) {
        pendingDroppedNewest = pending[pendingFirst].sample;
        ++pendingDropped;
        pendingFirst = (pendingFirst + 1) % pending.size();
        --pendingCount;
    }
    pending[(pendingFirst + pendingCount) % pending.size()] = fault;
    ++pendingCount;
}

// The markers held that lie inside the preamble belong to it. Markers come in
// sample order, so those dropped for room were older than every one kept.
void PacketAssembler::AdoptPending(std::uint64_t from) {
    // Of the dropped markers only the newest sample is known, so they count as one group, and only
    // if that sample is not before the preamble.
    if (pendingDropped != 0 && pendingDroppedNewest >= from) {
        building.faultsNotKept += pendingDropped;
    }
    for (std::size_t i = 0; i < pendingCount; ++i) {
        const Fault& fault = pending[(pendingFirst + i) % pending.size()];
        // Older markers lie before this preamble and vanish with the reset below. Adopted ones
        // keep the default byte, InPreamble.
        if (fault.sample >= from) {
            building.AddFault(fault);
        }
    }
    pendingFirst = 0;
    pendingCount = 0;
    pendingDropped = 0;
}

void PacketAssembler::Retype(const FrameItem& frame, FaultType type) {
    // A frame's general error marker is recognised by lying at the exact middle, rounded down: a
    // frame from 100 to 201 needs a marker at 150. The search runs from the newest fault back and
    // changes one at most; without a match nothing changes.
    const std::uint64_t middle = (frame.start + frame.end) / 2;
    for (std::size_t i = building.faultCount; i-- > 0;) {
        Fault& fault = building.faults[i];
        if (fault.type == FaultType::Error && fault.sample == middle) {
            fault.type = type;
            return;
        }
    }
}

const Packet* PacketAssembler::Close() {
    // The caller gets a pointer to this copy, which holds until the next packet closes.
    done = building;
    if (!haveChecksum) {
        done.broken = true;
        done.checksum = ChecksumVerdict::Missing;
        // The last sample seen may be that of a fault marker later than the last whole byte.
        done.end = lastSample;
    }
    open = false;
    haveChecksum = false;
    // Broken packets take a number too, so the numbering has no gaps.
    ++nextNumber;
    return &done;
}

}  // namespace packets
