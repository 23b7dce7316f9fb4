#include "packets/PacketJson.h"

#include <charconv>

#include "packets/LogonText.h"
#include "packets/MeaningText.h"
#include "packets/PacketText.h"

namespace packets {

namespace {

std::string_view DirectionWord(Direction direction) {
    return direction == Direction::Forward ? "forward" : "reverse";
}

// Our texts are ASCII; only quotes and backslashes could need escaping.
// The stretches between them are appended whole.
void AddString(std::string& out, std::string_view text) {
    out += '"';
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* at = run; at < end; ++at) {
        if (*at != '"' && *at != '\\') continue;
        out.append(run, at);
        out += '\\';
        run = at;  // the quote or backslash itself starts the next stretch
    }
    out.append(run, end);
    out += '"';
}

// What printf's %.6g writes, without its format parsing and locale.
void AddShortest6(std::string& out, double value) {
    char number[32];
    const auto written =
        std::to_chars(number, number + sizeof number, value, std::chars_format::general, 6);
    out.append(number, written.ptr);
}

void AddInteger(std::string& out, std::int64_t value) {
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// Keys are this file's own names (letters and digits): nothing to escape.
void AddKey(std::string& out, std::string_view key) {
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
    out += '"';
    out.append(key);
    out += "\":";
}

void AddNumber(std::string& out, std::string_view key, std::int64_t value) {
    AddKey(out, key);
    AddInteger(out, value);
}

void AddBool(std::string& out, std::string_view key, bool value) {
    AddKey(out, key);
    out += value ? "true" : "false";
}

void AddWord(std::string& out, std::string_view key, std::string_view word) {
    AddKey(out, key);
    AddString(out, word);
}

void AddSpeedJson(std::string& out, const SpeedField& speed) {
    AddKey(out, "speed");
    out += '{';
    AddNumber(out, "steps", speed.steps);
    AddWord(out, "direction", DirectionWord(speed.direction));
    AddNumber(out, "step", speed.step);
    AddBool(out, "stop", speed.stop);
    AddBool(out, "emergency", speed.emergency);
    out += '}';
}

void AddFunctionStates(std::string& out, unsigned first, std::span<const std::int8_t> states) {
    AddKey(out, "functions");
    out += '{';
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] != 0 && states[i] != 1) continue;
        char key[24] = "F";
        const char* end = std::to_chars(key + 1, key + sizeof key, first + i).ptr;
        AddBool(out, std::string_view(key, static_cast<std::size_t>(end - key)), states[i] == 1);
    }
    out += '}';
}

void AddCvJson(std::string& out, const CvField& cv) {
    AddKey(out, "cv");
    out += '{';
    AddWord(out, "op", CvOpWord(cv.op));
    if (cv.hasNumber) AddNumber(out, "number", cv.number);
    if (cv.valueCount != 0) AddNumber(out, "value", cv.values[0]);
    if (cv.IsBitOp()) AddNumber(out, "bit", cv.bit);
    if (cv.valueCount > 1) {
        AddKey(out, "values");
        out += '[';
        for (std::size_t i = 0; i < cv.valueCount; ++i) {
            if (i != 0) out += ',';
            AddInteger(out, cv.values[i]);
        }
        out += ']';
    }
    out += '}';
}

void AddAccessoryJson(std::string& out, const Meaning& m) {
    const AccessoryField& a = m.accessory;
    AddNumber(out, "decoder", a.decoder);
    if (!a.hasPair) return;
    AddNumber(out, "pair", a.pair);
    if (m.kind == Kind::Accessory) {
        AddNumber(out, "output", a.output);
        AddBool(out, "active", a.active);
    }
    if (m.kind == Kind::ExtendedAccessory) AddNumber(out, "aspect", a.aspect);
}

void AddFaultJson(std::string& out, const Fault& fault) {
    out += '{';
    AddWord(out, "type", FaultTypeWord(fault.type));
    AddNumber(out, "sample", static_cast<std::int64_t>(fault.sample));
    if (fault.byte != InPreamble) AddNumber(out, "byte", fault.byte);
    if (fault.usCount != 0) {
        AddKey(out, "us");
        out += '[';
        for (std::size_t i = 0; i < fault.usCount; ++i) {
            if (i != 0) out += ',';
            AddShortest6(out, fault.us[i]);
        }
        out += ']';
    }
    if (!fault.Limit().empty()) AddWord(out, "limit", fault.Limit());
    out += '}';
}

void AddByteList(std::string& out, std::string_view key, const LogonField& logon) {
    AddKey(out, key);
    out += '[';
    for (std::size_t i = 0; i < logon.dataCount; ++i) {
        if (i != 0) out += ',';
        AddInteger(out, logon.data[i]);
    }
    out += ']';
}

// The fields of a logon or data-transfer packet, as far as they were read.
void AddLogonJson(std::string& out, const Meaning& m) {
    const LogonField& logon = m.logon;
    AddKey(out, "logon");
    out += '{';
    if (m.kind == Kind::Logon) AddWord(out, "command", LogonCommandWord(logon.command));
    if (logon.command == LogonCommand::Enable) {
        AddWord(out, "group", LogonGroupWord(logon.group));
        AddNumber(out, "zid", logon.zid);
        AddNumber(out, "session", logon.session);
    }
    if (logon.hasDecoder) {
        AddNumber(out, "manufacturer", logon.manufacturer);
        AddNumber(out, "uid", logon.uid);
    }
    if (logon.select != SelectCommand::None) {
        AddWord(out, "subcommand", SelectCommandWord(logon.select));
        AddNumber(out, "subcommandByte", logon.selectByte);
    }
    if (logon.command == LogonCommand::Assign && m.Has(HasLogon)) {
        AddWord(out, "assign", AssignModeWord(logon.assignMode));
        AddWord(out, "addressKind", AssignKindWord(logon.assignKind));
        AddNumber(out, "address", logon.assignAddress);
    }
    if (logon.dataCount != 0 || logon.command == LogonCommand::SetData) {
        AddByteList(out, "data", logon);
        if (logon.dataMore != 0) AddNumber(out, "dataMore", logon.dataMore);
    }
    if (logon.crc != CrcVerdict::None) {
        AddWord(out, "crc", CrcWord(logon.crc));
        if (logon.crc != CrcVerdict::BadLength) AddNumber(out, "crcByte", logon.crcByte);
        if (logon.crc == CrcVerdict::Bad) AddNumber(out, "expectedCrc", logon.expectedCrc);
    }
    out += '}';
}

std::string_view CvOwnerSpace(const CvOwner& owner) {
    return SpaceWord(owner.space);
}

}  // namespace

void AppendMeaningJson(std::string& out, const Meaning& m, std::span<const std::uint8_t> data) {
    AddWord(out, "space", SpaceWord(m.space));
    if (m.Has(HasAddress)) {
        AddNumber(out, "address", m.address);
        AddBool(out, "longAddress", m.longAddress);
    } else if (m.Has(HasAccessory) && m.accessory.hasPair) {
        AddNumber(out, "address", m.accessory.userAddress);
    }
    AddWord(out, "kind", KindWord(m.kind));
    if (m.Has(HasAccessory)) AddAccessoryJson(out, m);
    if (m.Has(HasServiceMode)) {
        AddWord(out, "mode", m.serviceMode == ServiceMode::Direct ? "direct" : "register");
    }
    if (m.Has(HasSpeed)) AddSpeedJson(out, m.speed);
    if (m.Has(HasFunctions)) {
        std::array<std::int8_t, 32> states{};
        for (std::size_t i = 0; i < m.functions.count && i < states.size(); ++i) {
            states[i] = static_cast<std::int8_t>((m.functions.on >> i) & 1U);
        }
        AddFunctionStates(out, m.functions.first,
                          std::span<const std::int8_t>(states.data(), m.functions.count));
    }
    if (m.Has(HasCv)) {
        AddCvJson(out, m.cv);
        if (m.cv.reg != 0) AddNumber(out, "register", m.cv.reg);
        if (m.cv.page != 0) AddNumber(out, "page", m.cv.page);
    }
    if (m.Has(HasBinaryState)) {
        AddKey(out, "binaryState");
        out += '{';
        AddNumber(out, "number", m.binaryStateNumber);
        AddBool(out, "on", m.binaryStateOn);
        out += '}';
    }
    if (m.Has(HasConsist)) {
        AddKey(out, "consist");
        out += '{';
        AddNumber(out, "address", m.consistAddress);
        AddBool(out, "reversed", m.consistReversed);
        out += '}';
    }
    if (m.Has(HasLogon) || m.kind == Kind::Logon) {
        AddLogonJson(out, m);
    }
    AddWord(out, "text", FullText(m, data).View());
}

void AppendPacketJson(std::string& out, const Packet& packet, const Reading& reading) {
    out += '{';
    AddNumber(out, "packet", static_cast<std::int64_t>(packet.number));
    AddNumber(out, "start", static_cast<std::int64_t>(packet.start));
    AddNumber(out, "end", static_cast<std::int64_t>(packet.end));
    AddNumber(out, "preamble", packet.preambleBits);
    AddKey(out, "bytes");
    out += '[';
    for (std::size_t i = 0; i < packet.Bytes().size(); ++i) {
        if (i != 0) out += ',';
        AddInteger(out, packet.Bytes()[i]);
    }
    out += ']';
    if (packet.checksum != ChecksumVerdict::Missing) {
        AddWord(out, "checksum", packet.checksum == ChecksumVerdict::Ok ? "ok" : "bad");
    }
    if (packet.checksum == ChecksumVerdict::Bad) {
        AddNumber(out, "expected", packet.expectedChecksum);
    }
    if (packet.broken) AddBool(out, "broken", true);
    if (packet.cutOff) AddBool(out, "cutOff", true);
    if (packet.cutoutUs > 0) {
        AddKey(out, "cutoutUs");
        AddShortest6(out, packet.cutoutUs);
    }
    AddKey(out, "faults");
    out += '[';
    for (std::size_t i = 0; i < packet.Faults().size(); ++i) {
        if (i != 0) out += ',';
        AddFaultJson(out, packet.Faults()[i]);
    }
    out += ']';
    if (reading.meaningful) {
        AppendMeaningJson(out, reading.meaning, packet.Data());
        if (reading.changes) AddBool(out, "changes", true);
    } else {
        AddWord(out, "text", FaultText(packet).View());
    }
    out += '}';
}

void AppendTallyJson(std::string& out, const PacketTally& tally) {
    AddKey(out, "kinds");
    out += '{';
    for (std::size_t i = 0; i < KindCount; ++i) {
        if (tally.byKind[i] != 0) {
            AddNumber(out, KindWord(static_cast<Kind>(i)),
                      static_cast<std::int64_t>(tally.byKind[i]));
        }
    }
    out += '}';
    AddKey(out, "addresses");
    out += '{';
    for (const auto& [who, count] : tally.byAddress) {
        AddNumber(out, who, static_cast<std::int64_t>(count));
    }
    out += '}';
    AddNumber(out, "faulty", static_cast<std::int64_t>(tally.faulty));
    AddNumber(out, "broken", static_cast<std::int64_t>(tally.broken));
    AddNumber(out, "cutOff", static_cast<std::int64_t>(tally.cutOff));
}

void AppendLayoutJson(std::string& out, const Layout& layout) {
    out += "{\"locos\":[";
    bool first = true;
    for (const auto& [key, loco] : layout.Locos()) {
        out += first ? "{" : ",{";
        first = false;
        AddNumber(out, "address", key.second);
        AddBool(out, "longAddress", key.first);
        if (loco.hasSpeed) AddSpeedJson(out, loco.speed);
        AddFunctionStates(out, 0, loco.functions);
        out += '}';
    }
    out += "],\"accessories\":[";
    first = true;
    for (const auto& [key, accessory] : layout.Accessories()) {
        out += first ? "{" : ",{";
        first = false;
        AddNumber(out, "decoder", std::get<1>(key));
        AddNumber(out, "pair", std::get<2>(key));
        AddNumber(out, "address", accessory.userAddress);
        if (accessory.extended) {
            AddNumber(out, "aspect", accessory.aspect);
        } else {
            AddNumber(out, "output", accessory.output);
            AddBool(out, "active", accessory.active);
        }
        out += '}';
    }
    out += "],\"cvs\":[";
    first = true;
    for (const auto& [slot, cv] : layout.Cvs()) {
        out += first ? "{" : ",{";
        first = false;
        AddWord(out, "space", CvOwnerSpace(slot.owner));
        if (slot.owner.space != Space::Service) {
            AddNumber(out,
                      slot.owner.space == Space::Loco || slot.owner.space == Space::Broadcast
                          ? "address"
                          : "decoder",
                      slot.owner.address);
        }
        AddNumber(out, slot.isRegister ? "register" : "number", slot.number);
        AddWord(out, "op", CvOpWord(cv.op));
        AddNumber(out, "value", cv.value);
        if (cv.op == CvOp::BitWrite || cv.op == CvOp::BitVerify) AddNumber(out, "bit", cv.bit);
        out += '}';
    }
    out += "]}";
}

}  // namespace packets
