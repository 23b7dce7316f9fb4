/*
 * Turns the decoded logon fields into readable text and into the JSON words. AddLogon writes the
 * command's name, then that command's fields, then the CRC verdict; AddDataTransfer shares the
 * sub-command text with it but reports no CRC. Both look at HasLogon before they touch the fields,
 * because without it the fields may hold defaults or a partial reading. The word functions at the
 * end look names up in tables by enumerator value, so the tables and the enums in Meaning.h must
 * change together.
 */
#include "packets/LogonText.h"

namespace packets {

namespace {

// The enumerator's value is the index here and in the tables below, down to the CRC words. A new
// enumerator needs its word at the same position, or the lookup gives a wrong word or reads past
// the end.
constexpr std::array<std::string_view, 8> CommandWords = {
    "get-data-start", "get-data-cont", "set-data", "set-data-end",
    "select",         "assign",        "enable",   "reserved"};
constexpr std::array<std::string_view, 6> SelectWords = {"none",        "short-info", "read-block",
                                                         "write-block", "set-status", "other"};
constexpr std::array<std::string_view, 3> ModeWords = {"temporary", "permanent", "ignore"};
constexpr std::array<std::string_view, 6> AssignKindWords = {
    "long-loco",       "short-loco",      "extended-accessory",
    "basic-accessory", "firmware-update", "reserved"};
// Indexed by the two group bits of an enable, so four words cover every masked value.
constexpr std::array<std::string_view, 4> GroupWords = {"all", "locos", "accessories", "now"};
constexpr std::array<std::string_view, 4> CrcWords = {"none", "ok", "bad", "bad-length"};

// Each byte gets a space before it, so the caller's text must end without one. At most MaxData
// bytes were kept; 13 bytes print as 11 and then " and 2 more".
void AddHexBytes(ShortText& text, const LogonField& logon) {
    for (std::size_t i = 0; i < logon.dataCount; ++i) text.Add(' ').Hex(logon.data[i]);
    if (logon.dataMore != 0) text.Add(" and ").Number(logon.dataMore).Add(" more");
}

void AddHex32(ShortText& text, std::uint32_t value) {
    // The shift has to be signed: the loop ends when it reaches -8, a value an unsigned type would
    // wrap round. The highest byte comes first, and leading zeros stay, so the result is 8 digits.
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.Hex(static_cast<std::uint8_t>(value >> shift));
    }
}

// "decoder 13/AFFED00F": the manufacturer and the decoder's own ID.
void AddDecoder(ShortText& text, const LogonField& logon) {
    // For manufacturer 13 this gives " manufacturer 13 ID 0xAFFED00F", the manufacturer in decimal
    // and the ID in hex.
    text.Add(" manufacturer ").Number(logon.manufacturer).Add(" ID 0x");
    AddHex32(text, logon.uid);
}

// A sub-command whose parameter count does not fit leaves the switch by break and gets the raw
// form at the end, so its bytes are still shown. The cases that return have written their whole
// text.
void AddSubCommand(ShortText& text, const LogonField& logon) {
    const auto parameter = [&](std::size_t i) { return logon.data[i]; };
    switch (logon.select) {
        case SelectCommand::ShortInfo:
            text.Add("read ShortInfo");
            return;
        case SelectCommand::ReadBlock:
            if (logon.dataCount == 0) break;
            text.Add("read block of data space ").Number(parameter(0));
            if (logon.dataCount > 1) {
                text.Add(',');
                // Starts at 1 because parameter 0, the data space, is already written.
                for (std::size_t i = 1; i < logon.dataCount; ++i) text.Add(' ').Hex(parameter(i));
            }
            if (logon.dataMore != 0) text.Add(" and ").Number(logon.dataMore).Add(" more");
            return;
        case SelectCommand::WriteBlock:
            if (logon.dataCount != 3) break;
            text.Add("write block of data space ").Number(parameter(0)).Add(", size ");
            // The size is big-endian: parameters 01 and 2C give 1 * 256 + 44 = 300.
            text.Number(parameter(1) << 8 | parameter(2));
            return;
        case SelectCommand::SetStatus:
            if (logon.dataCount != 1) break;
            text.Add("set status 0x").Hex(parameter(0));
            if (parameter(0) == 0xFF) text.Add(" (clear change flags)");
            return;
        case SelectCommand::None:
            return;
        case SelectCommand::Other:
            text.Add("reserved sub-command 0x").Hex(logon.selectByte);
            if (logon.dataCount != 0) text.Add(", then");
            AddHexBytes(text, logon);
            return;
    }
    // Reached only by break: a known sub-command with the wrong number of parameters, shown as
    // bytes instead of being interpreted.
    text.Add("sub-command 0x").Hex(logon.selectByte).Add(", parameters");
    AddHexBytes(text, logon);
}

void AddAssignedAddress(ShortText& text, const LogonField& logon) {
    switch (logon.assignKind) {
        case AssignKind::LongLoco:
            text.Add("long address ").Number(logon.assignAddress);
            break;
        case AssignKind::ShortLoco:
            // A short address of 0 is a meaning of its own, not a missing value, so it is named.
            if (logon.assignAddress == 0) {
                text.Add("short address 0 (parked)");
            } else {
                text.Add("short address ").Number(logon.assignAddress);
            }
            break;
        case AssignKind::ExtendedAccessory:
            text.Add("extended accessory address ").Number(logon.assignAddress);
            break;
        case AssignKind::BasicAccessory:
            text.Add("basic accessory address ").Number(logon.assignAddress);
            break;
        case AssignKind::FirmwareUpdate:
            text.Add("firmware update");
            break;
        case AssignKind::Reserved:
            text.Add("reserved address kind");
            break;
    }
    text.Add(", ");
    // The JSON word "ignore" would not read well in a sentence, so this one mode has its own
    // phrase; the other two share their words with the JSON.
    text.Add(logon.assignMode == AssignMode::Ignore
                 ? "to be ignored"
                 : ModeWords[static_cast<std::size_t>(logon.assignMode)]);
}

// The verdict comes last and does not hold back the fields: a packet with a bad CRC still has them
// written before this.
void AddCrc(ShortText& text, const LogonField& logon) {
    switch (logon.crc) {
        case CrcVerdict::None:
            return;
        case CrcVerdict::Ok:
            text.Add("; CRC 0x").Hex(logon.crcByte).Add(" ok");
            return;
        case CrcVerdict::Bad:
            text.Add("; CRC 0x").Hex(logon.crcByte).Add(" BAD (expected 0x");
            text.Hex(logon.expectedCrc).Add(')');
            return;
        case CrcVerdict::BadLength:
            // The 7 counts the XOR byte, which the decoded bytes leave out: CheckCrc gives this
            // verdict at 6.
            text.Add("; 7 bytes: too long for no CRC, too short for one");
            return;
    }
}

// These are phrases for the text, apart from the hyphenated JSON words. The return after the
// switch covers a value outside the enum.
std::string_view CommandName(const LogonField& logon) {
    switch (logon.command) {
        case LogonCommand::GetDataStart:
            return "get data start";
        case LogonCommand::GetDataCont:
            return "get data continue";
        case LogonCommand::SetData:
            return "set data";
        case LogonCommand::SetDataEnd:
            return "set data end";
        case LogonCommand::Select:
            return "select";
        case LogonCommand::Assign:
            return "logon assign";
        case LogonCommand::Enable:
            return "logon enable";
        case LogonCommand::Reserved:
            return "reserved command";
    }
    return "reserved command";
}

}  // namespace

void AddLogon(ShortText& text, const Meaning& m) {
    const LogonField& logon = m.logon;
    text.Add(CommandName(logon));
    // The name alone would not tell reserved commands apart, so the byte is added: command 04
    // gives "reserved command 0x04".
    if (logon.command == LogonCommand::Reserved) text.Add(" 0x").Hex(logon.commandByte);
    // Logon clears HasLogon when the number of bytes does not fit the command. The CRC was checked
    // before the fields were read, so its verdict can still be given.
    if (!m.Has(HasLogon)) {
        text.Add(" (its fields cut short)");
        AddCrc(text, logon);
        return;
    }
    switch (logon.command) {
        case LogonCommand::Enable:
            // Logon masks the group to two bits, which keeps this index within the table.
            text.Add(", ").Add(GroupWords[logon.group]).Add(", ZID 0x");
            // Hex writes one byte at a time, so the high byte goes first: ZID 0x12AB gives "12AB".
            text.Hex(static_cast<std::uint8_t>(logon.zid >> 8)).Hex(logon.zid & 0xFF);
            text.Add(", session ").Number(logon.session);
            break;
        case LogonCommand::Select:
            AddDecoder(text, logon);
            text.Add(": ");
            AddSubCommand(text, logon);
            break;
        case LogonCommand::Assign:
            AddDecoder(text, logon);
            text.Add(": ");
            AddAssignedAddress(text, logon);
            break;
        case LogonCommand::SetData:
            text.Add(',');
            AddHexBytes(text, logon);
            break;
        default:
            break;
    }
    AddCrc(text, logon);
}

void AddDataTransfer(ShortText& text, const Meaning& m) {
    text.Add("data transfer");
    // The flag is missing when the packet holds nothing after its address byte, so there is no
    // sub-command to name.
    if (!m.Has(HasLogon)) return;
    text.Add(": ");
    AddSubCommand(text, m.logon);
}

std::string_view LogonCommandWord(LogonCommand command) {
    return CommandWords[static_cast<std::size_t>(command)];
}
std::string_view SelectCommandWord(SelectCommand command) {
    return SelectWords[static_cast<std::size_t>(command)];
}
std::string_view AssignModeWord(AssignMode mode) {
    return ModeWords[static_cast<std::size_t>(mode)];
}
std::string_view AssignKindWord(AssignKind kind) {
    return AssignKindWords[static_cast<std::size_t>(kind)];
}
std::string_view LogonGroupWord(std::uint8_t group) {
    // The mask keeps the index in range for whatever byte a caller passes.
    return GroupWords[group & 3U];
}
std::string_view CrcWord(CrcVerdict crc) {
    return CrcWords[static_cast<std::size_t>(crc)];
}

}  // namespace packets
