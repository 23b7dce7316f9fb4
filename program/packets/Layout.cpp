/*
 * Folds packet meanings, one at a time, into maps of locos, accessories and CVs, and reports
 * whether each one changed anything. Apply routes by the fields present and by kind, so one packet
 * may touch more than one map. An entry appears when a packet addresses it directly; a broadcast
 * updates a remembered state of its own and the entries already there, but creates none. Packets
 * must therefore be applied in capture order, as a broadcast does not reach a decoder first seen
 * later.
 */
#include "packets/Layout.h"

namespace packets {

namespace {

bool SameSpeed(const SpeedField& a, const SpeedField& b) {
    return a.steps == b.steps && a.direction == b.direction && a.step == b.step &&
           a.stop == b.stop && a.emergency == b.emergency;
}

CvOwner OwnerOf(const Meaning& m) {
    // Service mode is tested first because its packets share one owner with address 0, whatever
    // other fields are set.
    if (m.space == Space::Service) return {Space::Service, 0, false};
    if (m.Has(HasAccessory)) {
        return {m.space, m.accessory.decoder, false};
    }
    return {m.space, m.address, m.longAddress};
}

// A stop to every loco leaves each its own direction and speed-step mode.
SpeedField SpeedFor(const LocoState& loco, const SpeedField& sent, bool broadcast) {
    SpeedField next = sent;
    // A loco whose speed has not been seen has nothing to keep, so it takes the direction and
    // steps as sent.
    if (broadcast && loco.hasSpeed && (sent.stop || sent.emergency)) {
        next.direction = loco.speed.direction;
        next.steps = loco.speed.steps;
    }
    return next;
}

bool ApplyToLoco(LocoState& loco, const Meaning& m, bool broadcast) {
    bool changed = false;
    if (m.Has(HasSpeed)) {
        const SpeedField next = SpeedFor(loco, m.speed, broadcast);
        // Compared before the old speed is overwritten; a first speed counts as a change even if
        // it equals the defaults.
        changed = !loco.hasSpeed || !SameSpeed(loco.speed, next);
        loco.hasSpeed = true;
        loco.speed = next;
    }
    // The F0 bit of a 14-step stop to every loco is one decoders may ignore.
    const bool broadcastStop = broadcast && m.Has(HasSpeed) && (m.speed.stop || m.speed.emergency);
    if (m.Has(HasFunctions) && !broadcastStop) {
        for (unsigned i = 0; i < m.functions.count; ++i) {
            const unsigned number = m.functions.first + i;
            // Functions past F68 have no slot in the array, so the rest of the group is dropped.
            if (number >= FunctionCount) break;
            // Bit i of on belongs to function first + i: with first 5, bit 2 is F7.
            const auto state = static_cast<std::int8_t>((m.functions.on >> i) & 1U);
            // An unseen function holds -1, so the first packet that names it is a change even when
            // it says off.
            changed = changed || loco.functions[number] != state;
            loco.functions[number] = state;
        }
    }
    return changed;
}

AccessoryState Sent(const Meaning& m, bool extended) {
    AccessoryState state;
    state.extended = extended;
    state.output = m.accessory.output;
    state.active = m.accessory.active;
    state.aspect = m.accessory.aspect;
    state.userAddress = m.accessory.userAddress;
    return state;
}

// The user address is left out: it is stored with each command, but a difference in it alone is no
// change.
bool Differs(const AccessoryState& a, const AccessoryState& b) {
    return a.output != b.output || a.active != b.active || a.aspect != b.aspect;
}

}  // namespace

bool Layout::Apply(const Meaning& m) {
    bool changed = false;
    if (m.Has(HasCv) && m.cv.op != CvOp::Read) {
        // Writing the value a CV already has still counts as a change, because any CV access does.
        ApplyCv(m);
        changed = true;
    } else if (m.Has(HasCv)) {
        changed = true;  // a read is a CV access too
    }
    if (m.Has(HasSpeed) || m.Has(HasFunctions)) {
        if (m.space == Space::Loco) {
            // The call stands left of the || so that it runs even when changed is already true.
            // Indexing creates the loco on its first packet.
            changed = ApplyToLoco(locos[{m.longAddress, m.address}], m, false) || changed;
        } else if (m.space == Space::Broadcast) {
            changed = ApplyBroadcast(m) || changed;
        }
    }
    // The kind decides, not the accessory field, because a CV access can carry that field too (see
    // OwnerOf) and is no output command.
    if (m.kind == Kind::Accessory || m.kind == Kind::ExtendedAccessory) {
        changed = ApplyAccessory(m) || changed;
    }
    return changed;
}

bool Layout::ApplyBroadcast(const Meaning& m) {
    // Passed as not a broadcast, so the remembered state takes the packet exactly as sent; the
    // locos below keep their own direction and steps on a stop.
    bool changed = ApplyToLoco(broadcast, m, false);
    for (auto& [key, loco] : locos) changed = ApplyToLoco(loco, m, true) || changed;
    return changed;
}

bool Layout::ApplyAccessory(const Meaning& m) {
    const AccessoryField& a = m.accessory;
    const bool extended = m.kind == Kind::ExtendedAccessory;
    if (a.Broadcast()) return ApplyAccessoryBroadcast(m, extended);
    // An existing entry is left alone here, so its old state can still be compared; fresh makes a
    // decoder's first command a change even if it equals the defaults.
    const auto [place, fresh] = accessories.try_emplace({extended, a.decoder, a.pair});
    const AccessoryState next = Sent(m, extended);
    const bool changed = fresh || Differs(place->second, next);
    place->second = next;
    return changed;
}

// Decoder 511 is every accessory decoder: a basic command sets that pair's
// output at each, an aspect every signal; an emergency stop turns every basic
// output off and sets every signal to aspect 0 (absolute stop).
bool Layout::ApplyAccessoryBroadcast(const Meaning& m, bool extended) {
    const AccessoryState sent = Sent(m, extended);
    bool changed = !broadcastAccessorySeen[extended] || Differs(broadcastAccessory[extended], sent);
    broadcastAccessorySeen[extended] = true;
    broadcastAccessory[extended] = sent;
    const bool stop = m.detail == Detail::EmergencyStop;
    for (auto& [key, state] : accessories) {
        if (std::get<0>(key) != extended) continue;
        AccessoryState next = state;
        if (extended) {
            next.aspect = stop ? 0 : sent.aspect;
        } else if (stop) {
            // Only the active flag falls; the output last commanded stays on record.
            next.active = false;
        } else if (std::get<2>(key) == m.accessory.pair) {
            next.output = sent.output;
            next.active = sent.active;
        }
        changed = Differs(state, next) || changed;
        state = next;
    }
    return changed;
}

void Layout::ApplyCv(const Meaning& m) {
    const CvField& cv = m.cv;
    // The register flag is part of the key, which keeps register 1 and CV1 apart.
    CvSlot slot{OwnerOf(m), !cv.hasNumber, cv.hasNumber ? cv.number : cv.reg};
    CvState state{cv.op, cv.values[0], cv.bit};
    cvs[slot] = state;
    // Short forms and XPOM writes carry the next CVs' values too.
    for (std::uint8_t i = 1; i < cv.valueCount && cv.hasNumber && !cv.IsBitOp(); ++i) {
        // The first value is already stored above. Two values for CV 17 thus end as CV 17 and CV
        // 18, each in its own slot.
        CvSlot next = slot;
        next.number = cv.number + i;
        cvs[next] = CvState{cv.op, cv.values[i], 0};
    }
}

}  // namespace packets
