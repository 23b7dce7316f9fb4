#include "run/FaultNotes.h"

#include <algorithm>

#include "packets/FaultMeasurement.h"
#include "vocabulary/MarkerTypes.h"

namespace app {
namespace {

using packets::Fault;
using packets::FaultType;
using Kind = timing::FaultRecord::Kind;

std::string Range(std::uint64_t low, std::uint64_t high) {
    return std::to_string(low) + "-" + std::to_string(high);
}

}  // namespace

// The limits of the profile the plug-in ran with, as the faults show them.
FaultNotes::Limits::Limits(const timing::ProfileUs& p)
    : one("one " + Range(p.oneHalfMin, p.oneHalfMax) + " µs"),
      zero("zero " + Range(p.zeroHalfMin, p.zeroHalfMax) + " µs"),
      both("one " + Range(p.oneHalfMin, p.oneHalfMax) + ", zero " +
           Range(p.zeroHalfMin, p.zeroHalfMax) + " µs"),
      skew(std::to_string(p.oneSkewMax) + " µs"),
      zeroBit(std::to_string(p.zeroBitMax) + " µs"),
      preamble(std::to_string(p.minPreambleBits) + " bits"),
      minPreambleBits(p.minPreambleBits) {}

const std::string& FaultNotes::Limits::Of(const timing::FaultRecord& record) const {
    static const std::string none;
    switch (record.kind) {
        case Kind::OutOfProfile:
            return record.oneClass ? one : zero;
        case Kind::NoClass:
            return both;
        case Kind::HalvesDiffer:
            return none;
        case Kind::OneBitSkew:
            return skew;
        case Kind::ZeroBitLength:
            return zeroBit;
        case Kind::ShortPreamble:
            return preamble;
    }
    return none;
}

namespace {

// The fault type a packet shows for a marker of this type.
bool Matches(FaultType type, std::uint32_t markerType) {
    switch (type) {
        case FaultType::OutOfProfile:
            return markerType == OutOfProfileMarker;
        case FaultType::BitTiming:
            return markerType == BitTimingMarker;
        case FaultType::Error:
        case FaultType::ShortPreamble:
            return markerType == ErrorMarker;
        default:
            return false;
    }
}

bool Measurable(std::uint32_t type) {
    return type == OutOfProfileMarker || type == BitTimingMarker || type == ErrorMarker;
}

// The fault a marker shows, with the measurement at it; false when there is
// nothing to add to the marker.
bool MeasureMarker(const hostside::Marker& marker, timing::FaultLog& log,
                   const FaultNotes::Limits& limits, FaultNotes::Noted& note) {
    Fault& fault = note.fault;
    const std::uint32_t type = marker.type;
    timing::FaultRecord record;
    const bool measured = log.Take(marker.sample, type, record);
    const bool leadIn = log.InLeadIn(marker.sample);
    if (!measured && !leadIn) return false;
    fault.sample = marker.sample;
    fault.type = type == OutOfProfileMarker                       ? FaultType::OutOfProfile
                 : type == BitTimingMarker                        ? FaultType::BitTiming
                 : measured && record.kind == Kind::ShortPreamble ? FaultType::ShortPreamble
                                                                  : FaultType::Error;
    note.preambleBits = measured ? record.preambleBits : 0;
    // The plug-in counts the ones it sees; the standards count a cutout before
    // them for the bits it takes the place of.
    note.cutoutCovers = measured && record.kind == Kind::ShortPreamble && record.afterCutout &&
                        record.preambleBits + packets::CutoutPreambleBits >= limits.minPreambleBits;
    if (measured) {
        for (std::uint8_t i = 0; i < record.count; ++i) fault.AddMicroseconds(record.us[i]);
        fault.SetLimit(limits.Of(record));
    }
    fault.type = leadIn                        ? FaultType::LeadIn
                 : measured && record.inCutout ? FaultType::Cutout
                                               : fault.type;
    return true;
}

}  // namespace

FaultNotes::FaultNotes(Output& inner)
    : inner(inner), markerNotes(inner.TextsNeeded().note && inner.Takes().markers) {}

// The batch's counts were fixed before its first marker came here, and the
// plug-in committed each of its markers after reading only edges the capture
// had stored; the tap hands every edge to the measurement before the capture
// stores it. So the edges stored now bound what the plug-in had read for any
// marker of the batch, and once the measurement has fed that many, the record
// of every one of them is in the log (or never will be). Read here, after the
// batch began, not before: a bound read earlier could miss edges the plug-in
// read in between.
void FaultNotes::Taker::CatchUp() {
    caughtUp = true;
    if (measuring != nullptr) measuring->AwaitFed(capture->EdgeCount());
}

void FaultNotes::Taker::WriteMarker(const hostside::Marker& marker) {
    Noted note;
    if (Measurable(marker.type) && !caughtUp) CatchUp();
    if (Measurable(marker.type) && MeasureMarker(marker, log, limits, note)) {
        note.sample = marker.sample;
        note.markerType = marker.type;
        notes.Add(note);
    }
    gate.WriteMarker(marker);
}

void FaultNotes::Add(const Noted& note) {
    noted[kept % Keep] = note;
    ++kept;
    if (kept - shown > Keep) shown = kept - Keep;  // the oldest, long dropped by the gate
}

// The gate keeps the order: notes passed over on the way were dropped with
// their packets.
const FaultNotes::Noted* FaultNotes::Next(std::uint64_t sample, std::uint32_t markerType) {
    for (std::uint64_t at = shown; at < kept; ++at) {
        const Noted& n = noted[at % Keep];
        if (n.sample == sample && n.markerType == markerType) {
            shown = at + 1;
            return &n;
        }
    }
    return nullptr;
}

// A packet's faults were marked lately: look back from the newest.
const FaultNotes::Noted* FaultNotes::Kept(std::uint64_t sample, std::uint32_t markerType) const {
    const std::uint64_t oldest = kept > Keep ? kept - Keep : 0;
    for (std::uint64_t at = kept; at > oldest; --at) {
        const Noted& n = noted[(at - 1) % Keep];
        if (n.sample == sample && n.markerType == markerType) return &n;
    }
    return nullptr;
}

void FaultNotes::WriteMarker(const hostside::Marker& marker) {
    const Noted* found = Measurable(marker.type) ? Next(marker.sample, marker.type) : nullptr;
    if (found == nullptr || !markerNotes) {
        inner.WriteMarker(marker);
        return;
    }
    const Fault& fault = found->fault;
    packets::ShortText note;
    if (fault.type == FaultType::LeadIn) note.Add("before the first preamble");
    if (fault.type == FaultType::Cutout) note.Add("RailCom cutout");
    if (found->cutoutCovers) {
        note.Add("preamble ")
            .Number(found->preambleBits)
            .Add(" bits after a RailCom cutout, ")
            .Number(found->preambleBits + packets::CutoutPreambleBits)
            .Add(" with it");
        inner.WriteMarkerNote(marker, note.View());
        return;
    }
    if (packets::HasMeasurement(fault)) {
        if (!note.Empty()) note.Add(", ");
        packets::AddMeasurement(note, fault, found->preambleBits);
    }
    inner.WriteMarkerNote(marker, note.View());
}

void FaultNotes::Measure(packets::Packet& packet) const {
    const bool preambleShort = packet.preambleShort;
    for (std::size_t i = 0; i < packet.faultCount; ++i) {
        Fault& fault = packet.faults[i];
        if (fault.type == FaultType::ShortPreamble) {
            const Noted* n = Kept(fault.sample, ErrorMarker);
            if (n != nullptr && n->cutoutCovers) {
                // No fault: the cutout before the preamble makes up its length.
                packet.afterCutout = true;
                packet.preambleShort = false;
                std::copy(packet.faults.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          packet.faults.begin() + packet.faultCount,
                          packet.faults.begin() + static_cast<std::ptrdiff_t>(i));
                --packet.faultCount;
                --i;
                continue;
            }
        }
        for (std::uint32_t markerType : {OutOfProfileMarker, BitTimingMarker, ErrorMarker}) {
            if (!Matches(fault.type, markerType)) continue;
            const Noted* n = Kept(fault.sample, markerType);
            if (n == nullptr) continue;
            const FaultType shownAs = n->fault.type;
            const std::int16_t byte = fault.byte;
            // Relabelled or not, the packet keeps its own word for a fault the
            // marker could not tell (a short preamble is an error marker).
            const FaultType own = fault.type;
            fault = n->fault;
            fault.byte = byte;
            fault.type =
                (shownAs == FaultType::LeadIn || shownAs == FaultType::Cutout) ? shownAs : own;
            break;
        }
        // A preamble cut by the start of the capture is no fault of the station.
        if (fault.type == FaultType::LeadIn && preambleShort) packet.preambleShort = false;
    }
}

}  // namespace app
