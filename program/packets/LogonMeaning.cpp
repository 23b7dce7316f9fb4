// Automatic logon (address 254) and data transfer (253): the command, then
// its fields, then, on packets long enough, a CRC-8 before the XOR byte.
#include <algorithm>

#include "packets/MeaningParts.h"

namespace packets {

std::uint8_t LogonCrc(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) {
            crc = static_cast<std::uint8_t>((crc & 1U) ? (crc >> 1) ^ 0x8CU : crc >> 1);
        }
    }
    return crc;
}

namespace meaning {

namespace {

// Up to 6 bytes (254 and the command counted) carry no CRC; 7 or more carry
// one as their last: 6 fields and a CRC is the shortest packet that has one,
// so 6 bytes before the XOR byte is no packet's length.
Bytes CheckCrc(LogonField& logon, Bytes data) {
    if (data.size() <= 5) return data;
    if (data.size() == 6) {
        logon.crc = CrcVerdict::BadLength;
        return data;
    }
    const Bytes fields = data.first(data.size() - 1);
    logon.crcByte = data.back();
    logon.expectedCrc = LogonCrc(fields);
    logon.crc = logon.expectedCrc == logon.crcByte ? CrcVerdict::Ok : CrcVerdict::Bad;
    return fields;
}

void KeepData(LogonField& logon, Bytes bytes) {
    const std::size_t kept = std::min(bytes.size(), LogonField::MaxData);
    std::copy_n(bytes.begin(), kept, logon.data.begin());
    logon.dataCount = static_cast<std::uint8_t>(kept);
    logon.dataMore = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size() - kept, 255));
}

// The sub-command of a select, or of a data transfer, and its parameters.
void SubCommand(LogonField& logon, Bytes b) {
    if (b.empty()) return;
    logon.selectByte = b[0];
    switch (b[0]) {
        case 0xFF:
            logon.select = SelectCommand::ShortInfo;
            break;
        case 0xFE:
            logon.select = SelectCommand::ReadBlock;
            break;
        case 0xFC:
            logon.select = SelectCommand::WriteBlock;
            break;
        case 0xFB:
            logon.select = SelectCommand::SetStatus;
            break;
        default:
            logon.select = SelectCommand::Other;
            break;
    }
    KeepData(logon, b.subspan(1));
}

// 254, the command 1101HHHH or 1110HHHH, the manufacturer's next 8 bits,
// then the 32-bit ID, big-endian.
bool Decoder(LogonField& logon, Bytes b) {
    if (b.size() < 7) return false;
    logon.hasDecoder = true;
    logon.manufacturer = static_cast<std::uint16_t>((b[1] & 0x0FU) << 8 | b[2]);
    logon.uid =
        std::uint32_t{b[3]} << 24 | std::uint32_t{b[4]} << 16 | std::uint32_t{b[5]} << 8 | b[6];
    return true;
}

// BBAAAAAA AAAAAAAA: how long the address holds, and bits 13-8 its kind.
void Assign(LogonField& logon, std::uint8_t high, std::uint8_t low) {
    const unsigned bb = high >> 6;
    logon.assignMode = bb == 3   ? AssignMode::Temporary
                       : bb == 2 ? AssignMode::Permanent
                                 : AssignMode::Ignore;
    const unsigned a = high & 0x3FU;
    const auto in = [&](unsigned from) {
        return static_cast<std::uint16_t>((a - from) << 8 | low);
    };
    if (a <= 0x27) {
        logon.assignKind = AssignKind::LongLoco;
        logon.assignAddress = in(0);
    } else if (a <= 0x2F) {
        logon.assignKind = AssignKind::ExtendedAccessory;
        logon.assignAddress = in(0x28);
    } else if (a <= 0x37) {
        logon.assignKind = AssignKind::BasicAccessory;
        logon.assignAddress = in(0x30);
    } else if (a == 0x38) {
        logon.assignKind = AssignKind::ShortLoco;
        logon.assignAddress = low & 0x7FU;
    } else {
        logon.assignKind = a == 0x3F ? AssignKind::FirmwareUpdate : AssignKind::Reserved;
    }
}

LogonCommand CommandOf(std::uint8_t c) {
    if (c <= 0x03) return static_cast<LogonCommand>(c);
    if ((c & 0xF0) == 0xD0) return LogonCommand::Select;
    if ((c & 0xF0) == 0xE0) return LogonCommand::Assign;
    if (c >= 0xFC) return LogonCommand::Enable;
    return LogonCommand::Reserved;
}

Detail DetailOf(LogonCommand command) {
    switch (command) {
        case LogonCommand::Enable:
            return Detail::LogonEnable;
        case LogonCommand::Assign:
            return Detail::LogonAssign;
        case LogonCommand::Select:
            return Detail::LogonSelect;
        default:
            return Detail::None;
    }
}

// Whether the fields the command takes are all there.
bool ReadFields(LogonField& logon, Bytes b) {
    switch (logon.command) {
        case LogonCommand::GetDataStart:
        case LogonCommand::GetDataCont:
        case LogonCommand::SetDataEnd:
            return b.size() == 2;
        case LogonCommand::SetData:
            KeepData(logon, b.subspan(2));
            return b.size() > 2 && b.size() - 2 <= LogonField::MaxData;
        case LogonCommand::Enable:
            if (b.size() != 5) return false;
            logon.group = b[1] & 3U;
            logon.zid = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
            logon.session = b[4];
            return true;
        case LogonCommand::Select:
            if (!Decoder(logon, b) || b.size() < 8) return false;
            SubCommand(logon, b.subspan(7));
            return true;
        case LogonCommand::Assign:
            if (!Decoder(logon, b) || b.size() != 9) return false;
            Assign(logon, b[7], b[8]);
            return true;
        case LogonCommand::Reserved:
            return true;
    }
    return false;
}

}  // namespace

void Logon(Meaning& m, Bytes b) {
    m.space = Space::Advanced;
    if (b.size() < 2) return;
    LogonField& logon = m.logon;
    logon.commandByte = b[1];
    logon.command = CommandOf(b[1]);
    const Bytes fields = CheckCrc(logon, b);
    m.fields |= HasLogon;
    SetKind(m, Kind::Logon, DetailOf(logon.command));
    m.value = b[1];
    // Fields short of what the command takes leave the packet unread.
    if (!ReadFields(logon, fields)) m.fields &= static_cast<std::uint16_t>(~HasLogon);
}

void DataTransfer(Meaning& m, Bytes b) {
    m.space = Space::Advanced;
    SetKind(m, Kind::Advanced, Detail::DataTransfer);
    if (b.size() < 2) return;
    m.fields |= HasLogon;
    SubCommand(m.logon, b.subspan(1));
}

}  // namespace meaning

}  // namespace packets
