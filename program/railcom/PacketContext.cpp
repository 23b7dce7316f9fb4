/*
 * Sorts a packet by its first byte into who may answer after it. ContextOf settles the address
 * form, then hands the bytes behind the address to ReadCvAccess, which fills the CV fields of the
 * same context. Input that is too short or in no known range is no error: the fields concerned
 * keep their defaults.
 */
#include "railcom/PacketContext.h"

namespace railcom {

namespace {

// 1110CCxx after the address: CV access on the main. Three bytes is the short
// CV number form (POM), four or more the 24-bit form (XPOM).
void ReadCvAccess(std::span<const std::uint8_t> instruction, PacketContext& context) {
    // The size test comes first because it guards every index up to instruction[2], an empty span
    // included.
    if (instruction.size() < 3 || (instruction[0] & 0xF0) != 0xE0) return;
    const unsigned cc = (instruction[0] >> 2) & 3U;
    if (cc == 0) return;
    context.cv = cc == 1 ? CvAccess::Read : cc == 3 ? CvAccess::Write : CvAccess::BitAccess;
    if (instruction.size() == 3) {
        // CV numbers are sent counted from 0: bytes E4 07 give (0 << 8 | 7) + 1 = CV 8, a read.
        context.cvNumber = (((instruction[0] & 3U) << 8) | instruction[1]) + 1;
    } else {
        context.xpom = true;
        context.cvNumber =
            ((std::uint32_t{instruction[1]} << 16) | (instruction[2] << 8) | instruction[3]) + 1;
    }
}

}  // namespace

PacketContext ContextOf(std::span<const std::uint8_t> data) {
    PacketContext context;
    if (data.empty()) return context;
    const std::uint8_t b0 = data[0];
    if (b0 == 0) {
        context.target = Target::Broadcast;
        ReadCvAccess(data.subspan(1), context);
    } else if (b0 <= 127) {
        context.target = Target::Loco;
        context.address = b0;
        ReadCvAccess(data.subspan(1), context);
    } else if (b0 <= 191) {
        if (data.size() < 2) return context;
        context.target = Target::Accessory;
        // The three high address bits are sent inverted. For 81 F8, decoder is 1 and pair 0, so
        // the user address is 1 * 4 + 0 - 3 = 1. Decoder 0 would give -3 to 0, hence the signed
        // type and the clamp to 0.
        const unsigned decoder = ((~data[1] & 0x70U) << 2) | (b0 & 0x3FU);
        const unsigned pair = (data[1] >> 1) & 3U;
        const int user = static_cast<int>(decoder * 4 + pair) - 3;
        context.address = static_cast<std::uint16_t>(user < 0 ? 0 : user);
        ReadCvAccess(data.subspan(2), context);
    } else if (b0 <= 231) {
        if (data.size() < 2) return context;
        context.target = Target::Loco;
        // C3 E8 gives 3 << 8 | 0xE8 = 1000.
        context.address = static_cast<std::uint16_t>(((b0 & 0x3FU) << 8) | data[1]);
        ReadCvAccess(data.subspan(2), context);
    } else if (b0 == 254) {
        context.target = Target::Logon;
    } else if (b0 == 255) {
        context.target = Target::Idle;
    }
    return context;
}

}  // namespace railcom
