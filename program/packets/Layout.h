// The layout's state as the packets set it: per loco its last speed and
// direction and every function state seen; per accessory output its last
// command; every CV written or verified, by decoder. Its size follows the
// decoders on the layout, not the length of the capture.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

#include "packets/Meaning.h"

namespace packets {

inline constexpr unsigned FunctionCount = 69;  // F0-F68

struct LocoState {
    bool hasSpeed = false;
    SpeedField speed;
    std::array<std::int8_t, FunctionCount> functions;  // 1 on, 0 off, -1 not seen

    LocoState() { functions.fill(-1); }
};

struct AccessoryState {
    bool extended = false;
    std::uint8_t output = 0;  // basic: the output last commanded
    bool active = false;
    std::uint8_t aspect = 0;  // extended
    std::int32_t userAddress = 0;
};

// Whose CV: a loco (short or long address), an accessory decoder, or the
// decoder on the programming track.
struct CvOwner {
    Space space = Space::Loco;
    std::uint32_t address = 0;  // loco address or accessory decoder; 0 on the programming track
    bool longAddress = false;
    auto operator<=>(const CvOwner&) const = default;
};

// A CV or, in register mode, a register.
struct CvSlot {
    CvOwner owner;
    bool isRegister = false;
    std::uint32_t number = 0;
    auto operator<=>(const CvSlot&) const = default;
};

struct CvState {
    CvOp op = CvOp::Write;
    std::uint8_t value = 0;  // for bit operations, the bit's value
    std::uint8_t bit = 0;
};

class Layout {
public:
    // Applies a packet's meaning; true when it changes the state (a new
    // speed, direction, function state or accessory output) or accesses a CV.
    // A speed or function packet to the broadcast address reaches every loco
    // seen so far, a command to accessory decoder 511 every accessory; a new
    // broadcast command counts as a change even before any.
    bool Apply(const Meaning& meaning);

    using LocoKey = std::pair<bool, std::uint32_t>;  // long address?, address
    const std::map<LocoKey, LocoState>& Locos() const { return locos; }
    // By decoder and pair; basic and extended decoders apart.
    using AccessoryKey = std::tuple<bool, std::uint16_t, std::uint8_t>;
    const std::map<AccessoryKey, AccessoryState>& Accessories() const { return accessories; }
    const std::map<CvSlot, CvState>& Cvs() const { return cvs; }
    bool Empty() const { return locos.empty() && accessories.empty() && cvs.empty(); }

private:
    bool ApplyBroadcast(const Meaning& meaning);
    bool ApplyAccessory(const Meaning& meaning);
    bool ApplyAccessoryBroadcast(const Meaning& meaning, bool extended);
    void ApplyCv(const Meaning& meaning);

    std::map<LocoKey, LocoState> locos;
    LocoState broadcast;  // the last speed and functions sent to every loco
    std::map<AccessoryKey, AccessoryState> accessories;
    // The last command to every accessory decoder, basic [0] and extended [1].
    std::array<AccessoryState, 2> broadcastAccessory{};
    std::array<bool, 2> broadcastAccessorySeen{};
    std::map<CvSlot, CvState> cvs;
};

}  // namespace packets
