/*
 * Puts datagrams, faults and quirks into words for people and into short fixed names. DatagramText
 * picks the wording by datagram name and hands the longer payloads to the helpers above it. The
 * payload arrives with its ID already cut off, so all shifts count from the lowest payload bit.
 * The packet context is needed only to name the CV that a value belongs to. Nothing is kept
 * between calls.
 */
#include "railcom/DatagramText.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace railcom {

namespace {

// The digit count is a minimum without the prefix: 5 with two digits gives 0x05, while a larger
// value is written in full. The buffer holds the longest 64-bit value, 18 characters and the
// terminator.
std::string Hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// As printf's "%.*f" writes it (to_chars with a precision is defined so).
std::string Number(double value, int decimals) {
    char text[48];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    // to_chars writes no terminator, so the string is built from the two pointers. The callers
    // here stay below 31, far within the buffer.
    return {text, end};
}

// The 14 payload bits are an 8-bit value above a 6-bit index that says what the value means. A
// payload of 4826 is 75 * 64 + 26, so index 26 with value 75, which reads as 25 °C.
std::string DynText(std::uint64_t payload) {
    const unsigned d = static_cast<unsigned>(payload >> 6) & 0xFF;
    const unsigned x = static_cast<unsigned>(payload) & 0x3F;
    const std::string ds = std::to_string(d);
    switch (x) {
        case 0:
            return "speed " + ds + " km/h";
        case 1:
            // Continues the range of index 0, which ends at 255: a value of 10 here means 266
            // km/h.
            return "speed " + std::to_string(256 + d) + " km/h";
        case 2:
            return "load or speed step " + ds;
        case 3:
            return "RailCom version " + std::to_string(d >> 4) + "." + std::to_string(d & 15);
        case 7:
            return "quality of service: " + ds + " % of packets missed";
        case 20:
            return "position " + ds;
        case 21:
            return "status and alarms " + Hex(d, 2);
        case 22:
            return "trip odometer " + ds;
        case 23:
            return "maintenance interval " + ds;
        case 26:
            // The value is made signed before the subtraction; as unsigned, a value of 20 would
            // wrap instead of giving -30.
            return "temperature " + std::to_string(static_cast<int>(d) - 50) + " °C";
        case 27:
            return "direction status " + Hex(d, 2);
        case 34:
            return "control deviation " + ds;
        case 46:
            // Steps of a tenth of a volt above 5 V: 100 gives 15.0 V, and the largest value, 255,
            // gives 30.5 V.
            return "track voltage " + Number(5.0 + d * 0.1, 1) + " V";
        case 47:
            return "stopping distance " + std::to_string(d * 4) + " m";
        default:
            // Indexes 8 to 19 become containers 1 to 12.
            if (x >= 8 && x <= 19) return "container " + std::to_string(x - 7) + " level " + ds;
            return "dynamic value " + std::to_string(x) + " = " + ds;
    }
}

// Without a CV access in the packet the number is unknown and only the value is given. The offset
// serves answers that carry several CVs in a row.
std::string CvText(const PacketContext& context, unsigned offset, std::uint64_t value) {
    if (context.cv == CvAccess::None) return "CV value " + std::to_string(value);
    return "CV " + std::to_string(context.cvNumber + offset) + " = " + std::to_string(value);
}

std::string Stat4Text(std::uint64_t payload) {
    std::string text = "outputs";
    // Two bits per output, the lowest pair first. A payload of 0x09 reads as on, off, unknown,
    // unknown; both 0 and 3 count as unknown.
    for (int output = 0; output < 4; ++output) {
        const unsigned pair = static_cast<unsigned>(payload >> (2 * output)) & 3U;
        text += output == 0 ? " " : ", ";
        text += pair == 1 ? "on" : pair == 2 ? "off" : "unknown";
    }
    return text;
}

// The low six bits are the error code and bit 6 tells that more are waiting: 0x42 gives
// overcurrent with the pending note. The table is indexed by the code, so its order must not
// change.
std::string ErrorText(std::uint64_t payload) {
    const unsigned code = static_cast<unsigned>(payload) & 0x3F;
    static constexpr std::array<const char*, 8> Names = {
        "none", "invalid command", "overcurrent", "undervoltage", "fuse", "overtemperature",
        "feedback", "manual operation"};
    std::string text = "error: ";
    if (code < Names.size()) {
        text += Names[code];
    } else if (code == 0x10) {
        text += "signal";
    } else if (code == 0x20) {
        text += "servo";
    } else if (code == 0x3F) {
        text += "internal";
    } else {
        text += "code " + std::to_string(code);
    }
    if ((payload & 0x40) != 0) text += " (more errors pending)";
    return text;
}

// The DCC-A decoder state after a logon assign or a select: 44 bits after
// the ID, its four fields in turn (8 + 12 + 16 + 8).
std::string DecoderStateText(std::uint64_t payload) {
    const std::uint64_t flags = (payload >> 36) & 0xFF;
    const std::uint64_t changes = (payload >> 24) & 0xFFF;
    const std::uint64_t capabilities = (payload >> 8) & 0xFFFF;
    const std::uint64_t crc = payload & 0xFF;
    return "decoder state: change flags " + Hex(flags, 2) + ", change count " +
           std::to_string(changes) + ", capabilities " + Hex(capabilities, 4) + ", CRC " +
           Hex(crc, 2);
}

std::string Info1Text(std::uint64_t payload) {
    std::string text = "info: track polarity ";
    // The polarity is written for both states, while the other bits add text only when set: 5
    // gives polarity 1 and driving.
    text += (payload & 1) ? "1" : "0";
    if (payload & 2) text += ", east-west";
    if (payload & 4) text += ", driving";
    if (payload & 8) text += ", in a consist";
    if (payload & 16) text += ", asks for an address";
    return text;
}

}  // namespace

// The views point at string literals and stay valid for the whole run. There is no default label,
// so a compiler can warn when a new enumerator has no word.
std::string_view DatagramWord(DatagramName name) {
    switch (name) {
        case DatagramName::AdrHigh: return "adr_high";
        case DatagramName::AdrLow: return "adr_low";
        case DatagramName::Info1: return "info1";
        case DatagramName::Pom: return "pom";
        case DatagramName::Ext: return "ext";
        case DatagramName::Info: return "info";
        case DatagramName::Dyn: return "dyn";
        case DatagramName::Xpom: return "xpom";
        case DatagramName::CvAuto: return "cv_auto";
        case DatagramName::Block: return "block";
        case DatagramName::Search: return "search";
        case DatagramName::DecoderUnique: return "decoder_unique";
        case DatagramName::DecoderState: return "decoder_state";
        case DatagramName::Srq: return "srq";
        case DatagramName::Stat4: return "stat4";
        case DatagramName::Stat1: return "stat1";
        case DatagramName::Time: return "time";
        case DatagramName::Error: return "error";
    }
    return "unknown";
}

std::string DatagramText(const Datagram& d, const PacketContext& context) {
    const std::uint64_t v = d.value;
    switch (d.name) {
        case DatagramName::AdrHigh:
            if (v == 0) return "address high: short address";
            if (v == 0x60) return "address high: consist address";
            // The order of these tests matters little, as they do not overlap. In a long address
            // the top two bits are 10 and the other six are the high part: 0x83 gives 3 * 256 =
            // 768.
            if ((v & 0xC0) == 0x80) return "address high: long address " + std::to_string((v & 0x3F) << 8) + " + low part";
            return "address high " + Hex(v, 2);
        case DatagramName::AdrLow:
            return "address low " + std::to_string(v);
        case DatagramName::Info1:
            return Info1Text(v);
        case DatagramName::Pom:
            return CvText(context, 0, v);
        case DatagramName::Ext: {
            const unsigned type = static_cast<unsigned>(v >> 8);
            // Tells the short form by its 8 payload bits, as its value alone would look like a
            // full one of type 0.
            if (d.bits == 8) return "location " + std::to_string(v) + " (short form)";
            if (type >= 8) return "container type " + std::to_string(type) + " at " + std::to_string(v & 0xFF);
            // Types below 8 are part of the location: 0x2C8 has type 2 and reads as location 712,
            // while 0x8C8 is container type 8 at 200.
            return "location " + std::to_string(v & 0x7FF);
        }
        case DatagramName::Info:
            return "info " + Hex(v, 8);
        case DatagramName::Dyn:
            return DynText(v);
        case DatagramName::Xpom: {
            // Xpom has four IDs, 8 to 11, and their low two bits number the sequence: ID 10 is
            // sequence 2.
            std::string text = "sequence " + std::to_string(d.id & 3) + ": ";
            for (unsigned i = 0; i < 4; ++i) {
                if (i) text += ", ";
                // The first CV is in the highest byte. With CV 29 in the context, the four bytes
                // belong to CVs 29 to 32.
                text += CvText(context, i, (v >> (24 - 8 * i)) & 0xFF);
            }
            return text;
        }
        case DatagramName::CvAuto:
            // The CV number is sent counting from zero: 0x1C06 splits into 28 and 6 and reads as
            // CV 29 = 6.
            return "CV " + std::to_string((v >> 8) + 1) + " = " + std::to_string(v & 0xFF) + " (sent unasked)";
        case DatagramName::Block:
            return "block data " + Hex(v, 8);
        case DatagramName::Search:
            return "search: " + std::to_string(v) + " s";
        case DatagramName::DecoderUnique:
            return "logon: manufacturer " + std::to_string((v >> 32) & 0xFFF) + ", unique ID " + Hex(v & 0xFFFFFFFFULL, 8);
        case DatagramName::DecoderState:
            return DecoderStateText(v);
        case DatagramName::Srq:
            // Bit 11 marks an extended accessory and the lower eleven bits are its number, so
            // 0x805 is extended accessory 5. This needs the full twelve bits, with no ID cut off.
            return std::string("service request from ") + ((v & 0x800) ? "extended " : "") +
                   "accessory " + std::to_string(v & 0x7FF);
        case DatagramName::Stat4:
            return Stat4Text(v);
        case DatagramName::Stat1: {
            std::string text = "aspect " + std::to_string(v & 0x1F);
            if (v & 0x20) text += ", from real feedback";
            if (v & 0x40) text += ", initial state is the last command";
            return text;
        }
        case DatagramName::Time:
            // Bit 7 selects the unit: 0x8F is 15 tenths, written as 1.5 s, while 0x0F is 15 s.
            return "switching time left " +
                   ((v & 0x80) ? Number((v & 0x7F) * 0.1, 1) : std::to_string(v & 0x7F)) + " s";
        case DatagramName::Error:
            return ErrorText(v);
    }
    return "";
}

std::string_view AnswerFaultWord(AnswerFaultType type) {
    switch (type) {
        case AnswerFaultType::InvalidCode: return "invalid_code";
        case AnswerFaultType::FramingError: return "framing_error";
        case AnswerFaultType::OutsideWindow: return "outside_window";
        case AnswerFaultType::Ch1Collision: return "ch1_collision";
        case AnswerFaultType::CutoutEarly: return "cutout_early";
        case AnswerFaultType::CutoutLate: return "cutout_late";
        case AnswerFaultType::CutoutShort: return "cutout_short";
        case AnswerFaultType::CutoutLong: return "cutout_long";
        case AnswerFaultType::NoReply: return "no_reply";
        case AnswerFaultType::NoCutout: return "no_cutout";
        case AnswerFaultType::Undecodable: return "undecodable";
    }
    return "unknown";
}

// Lists the set flags in table order, separated by commas. No flags give an empty string, and a
// bit without an entry is passed over silently, so a new quirk needs a row here and a larger array
// size.
std::string QuirkText(std::uint16_t quirks) {
    static constexpr std::array<std::pair<std::uint16_t, const char*>, 7> Words = {{
        {QuirkShortExt, "EXT in two bytes"},
        {QuirkNackPadding, "POM answer padded with NACK"},
        {QuirkWindowSlip, "one byte in channel 1 read with channel 2"},
        {QuirkDoubleAck, "two ACKs in a row"},
        {QuirkAdrInCh2, "address in channel 2"},
        {QuirkTwoPom, "two POM answers"},
        {QuirkWideWindow, "byte inside the wider windows only"},
    }};
    std::string text;
    for (const auto& [bit, word] : Words) {
        if ((quirks & bit) == 0) continue;
        if (!text.empty()) text += ", ";
        text += word;
    }
    return text;
}

}  // namespace railcom
