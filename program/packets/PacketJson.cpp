/*
 * Writes packets, meanings, tallies and the layout as JSON. Each Append function wraps the
 * caller's string in a JsonText and hands it to a writer above, which calls smaller writers for
 * the nested objects. PacketJson ends with the meaning's members when the reading has one and with
 * the fault text otherwise, so a packet has a "text" member either way. Many members are left out
 * when they don't apply, so a reader of the output must test for their presence. MeaningJson and
 * TallyJson write bare members, and the braces around them are up to the caller.
 */
#include "packets/PacketJson.h"

#include <charconv>

#include "packets/JsonText.h"
#include "packets/LogonText.h"
#include "packets/MeaningText.h"
#include "packets/PacketText.h"

namespace packets {

namespace {

std::string_view DirectionWord(Direction direction) {
    return direction == Direction::Forward ? "forward" : "reverse";
}

// Inlined where they are used, so that each key is copied as the constant it is.
[[gnu::always_inline]] inline void AddNumber(JsonText& out, std::string_view key,
                                             std::int64_t value) {
    out.Key(key);
    out.Integer(value);
}

[[gnu::always_inline]] inline void AddBool(JsonText& out, std::string_view key, bool value) {
    out.Key(key);
    out.Raw(value ? "true" : "false");
}

[[gnu::always_inline]] inline void AddWord(JsonText& out, std::string_view key,
                                           std::string_view word) {
    out.Key(key);
    out.String(word);
}

// Shared by a packet's meaning and a loco's state in the layout, so a change of shape here alters
// both outputs.
void AddSpeedJson(JsonText& out, const SpeedField& speed) {
    out.Key("speed");
    out.Char('{');
    AddNumber(out, "steps", speed.steps);
    AddWord(out, "direction", DirectionWord(speed.direction));
    AddNumber(out, "step", speed.step);
    AddBool(out, "stop", speed.stop);
    AddBool(out, "emergency", speed.emergency);
    out.Char('}');
}

// Names each function by its place: states[i] belongs to function first + i. Packets pass the
// group they carry, the layout passes a loco's functions from F0 on.
void AddFunctionStates(JsonText& out, unsigned first, std::span<const std::int8_t> states) {
    out.Key("functions");
    out.Char('{');
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Only 0 and 1 are known states. A function with another value is left out, so that it is
        // not reported as off.
        if (states[i] != 0 && states[i] != 1) continue;
        // After the letter, 23 characters remain, enough for the 20 digits of the largest 64-bit
        // number. With first 5 and i 2 the key becomes F7.
        char key[24] = "F";
        const char* end = std::to_chars(key + 1, key + sizeof key, first + i).ptr;
        AddBool(out, std::string_view(key, static_cast<std::size_t>(end - key)), states[i] == 1);
    }
    out.Char('}');
}

void AddCvJson(JsonText& out, const CvField& cv) {
    out.Key("cv");
    out.Char('{');
    AddWord(out, "op", CvOpWord(cv.op));
    if (cv.hasNumber) AddNumber(out, "number", cv.number);
    // The first value is written alone under "value", even when the full list follows. Values 1, 2
    // and 3 give "value":1 and then "values":[1,2,3]; a single value gives no list.
    if (cv.valueCount != 0) AddNumber(out, "value", cv.values[0]);
    if (cv.IsBitOp()) AddNumber(out, "bit", cv.bit);
    if (cv.valueCount > 1) {
        out.Key("values");
        out.Char('[');
        for (std::size_t i = 0; i < cv.valueCount; ++i) {
            if (i != 0) out.Char(',');
            out.Integer(cv.values[i]);
        }
        out.Char(']');
    }
    out.Char('}');
}

void AddAccessoryJson(JsonText& out, const Meaning& m) {
    const AccessoryField& a = m.accessory;
    AddNumber(out, "decoder", a.decoder);
    // Without a pair the packet is for the whole decoder, so pair, output and aspect would mean
    // nothing.
    if (!a.hasPair) return;
    AddNumber(out, "pair", a.pair);
    // Output and active belong to the basic accessory kind, aspect to the extended one. Other
    // kinds with a pair, such as CV access, end after "pair".
    if (m.kind == Kind::Accessory) {
        AddNumber(out, "output", a.output);
        AddBool(out, "active", a.active);
    }
    if (m.kind == Kind::ExtendedAccessory) AddNumber(out, "aspect", a.aspect);
}

void AddFaultJson(JsonText& out, const Fault& fault) {
    out.Char('{');
    AddWord(out, "type", FaultTypeWord(fault.type));
    AddNumber(out, "sample", static_cast<std::int64_t>(fault.sample));
    // Counted from 0 here, while the fault text counts from 1: byte 1 in this member is "byte 2"
    // in the text. A fault in the preamble has no byte member.
    if (fault.byte != InPreamble) AddNumber(out, "byte", fault.byte);
    if (fault.usCount != 0) {
        out.Key("us");
        out.Char('[');
        for (std::size_t i = 0; i < fault.usCount; ++i) {
            if (i != 0) out.Char(',');
            out.Shortest6(fault.us[i]);
        }
        out.Char(']');
    }
    if (!fault.Limit().empty()) AddWord(out, "limit", fault.Limit());
    out.Char('}');
}

void AddByteList(JsonText& out, std::string_view key, const LogonField& logon) {
    out.Key(key);
    out.Char('[');
    for (std::size_t i = 0; i < logon.dataCount; ++i) {
        if (i != 0) out.Char(',');
        out.Integer(logon.data[i]);
    }
    out.Char(']');
}

// The fields of a logon or data-transfer packet, as far as they were read.
void AddLogonJson(JsonText& out, const Meaning& m) {
    const LogonField& logon = m.logon;
    out.Key("logon");
    out.Char('{');
    // Data-transfer packets also come here, through the HasLogon flag, and get no command word
    // because their kind is not Logon.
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
    // MeaningJson calls this for a packet of kind Logon even when HasLogon is not set, so the flag
    // is tested again before the assignment's fields are written.
    if (logon.command == LogonCommand::Assign && m.Has(HasLogon)) {
        AddWord(out, "assign", AssignModeWord(logon.assignMode));
        AddWord(out, "addressKind", AssignKindWord(logon.assignKind));
        AddNumber(out, "address", logon.assignAddress);
    }
    // A SetData command gets its list even when it carries no bytes, as "data":[]; for other
    // commands an empty list is left out.
    if (logon.dataCount != 0 || logon.command == LogonCommand::SetData) {
        AddByteList(out, "data", logon);
        if (logon.dataMore != 0) AddNumber(out, "dataMore", logon.dataMore);
    }
    // How much is written depends on the verdict: None gives nothing, BadLength the word alone,
    // Bad the word with crcByte and expectedCrc, and the others the word with crcByte.
    if (logon.crc != CrcVerdict::None) {
        AddWord(out, "crc", CrcWord(logon.crc));
        if (logon.crc != CrcVerdict::BadLength) AddNumber(out, "crcByte", logon.crcByte);
        if (logon.crc == CrcVerdict::Bad) AddNumber(out, "expectedCrc", logon.expectedCrc);
    }
    out.Char('}');
}

std::string_view CvOwnerSpace(const CvOwner& owner) {
    return SpaceWord(owner.space);
}

// Writes members into an object the caller has already opened, and does not close it. PacketJson
// relies on this to put the meaning's members beside the packet's own.
void MeaningJson(JsonText& out, const Meaning& m, std::span<const std::uint8_t> data) {
    AddWord(out, "space", SpaceWord(m.space));
    // Locos and accessories share the key "address", and the else keeps it from being written
    // twice. Read it together with "space" to know which numbering it uses. An accessory packet
    // without a pair has no "address", only the "decoder" written below.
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
    // The packet holds its functions as bits, the layout as one value each, so the bits are spread
    // out to use the same writer. With first 5, count 3 and on = 5 (binary 101), F5 is true, F6
    // false and F7 true.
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
        // Register and page stand beside the "cv" object, not inside it, and 0 means there is none
        // to tell.
        if (m.cv.reg != 0) AddNumber(out, "register", m.cv.reg);
        if (m.cv.page != 0) AddNumber(out, "page", m.cv.page);
    }
    if (m.Has(HasBinaryState)) {
        out.Key("binaryState");
        out.Char('{');
        AddNumber(out, "number", m.binaryStateNumber);
        AddBool(out, "on", m.binaryStateOn);
        out.Char('}');
    }
    if (m.Has(HasConsist)) {
        out.Key("consist");
        out.Char('{');
        AddNumber(out, "address", m.consistAddress);
        AddBool(out, "reversed", m.consistReversed);
        out.Char('}');
    }
    // Either condition is enough: a Logon packet gets its object without the flag, and a
    // data-transfer packet gets it through the flag.
    if (m.Has(HasLogon) || m.kind == Kind::Logon) {
        AddLogonJson(out, m);
    }
    AddWord(out, "text", FullText(m, data).View());
}

void PacketJson(JsonText& out, const Packet& packet, const Reading& reading) {
    out.Char('{');
    AddNumber(out, "packet", static_cast<std::int64_t>(packet.number));
    AddNumber(out, "start", static_cast<std::int64_t>(packet.start));
    AddNumber(out, "end", static_cast<std::int64_t>(packet.end));
    AddNumber(out, "preamble", packet.preambleBits);
    out.Key("bytes");
    out.Char('[');
    for (std::size_t i = 0; i < packet.Bytes().size(); ++i) {
        if (i != 0) out.Char(',');
        out.Integer(packet.Bytes()[i]);
    }
    out.Char(']');
    // A packet without a checksum frame gets no "checksum" member, which keeps it apart from one
    // whose checksum was bad.
    if (packet.checksum != ChecksumVerdict::Missing) {
        AddWord(out, "checksum", packet.checksum == ChecksumVerdict::Ok ? "ok" : "bad");
    }
    if (packet.checksum == ChecksumVerdict::Bad) {
        AddNumber(out, "expected", packet.expectedChecksum);
    }
    // These two appear only when true; a missing member means false. The same holds for "changes"
    // below.
    if (packet.broken) AddBool(out, "broken", true);
    if (packet.cutOff) AddBool(out, "cutOff", true);
    if (packet.cutoutUs > 0) {
        out.Key("cutoutUs");
        out.Shortest6(packet.cutoutUs);
    }
    // Written even when there are no faults, as an empty list.
    out.Key("faults");
    out.Char('[');
    for (std::size_t i = 0; i < packet.Faults().size(); ++i) {
        if (i != 0) out.Char(',');
        AddFaultJson(out, packet.Faults()[i]);
    }
    out.Char(']');
    if (reading.meaningful) {
        MeaningJson(out, reading.meaning, packet.Data());
        if (reading.changes) AddBool(out, "changes", true);
    } else {
        AddWord(out, "text", FaultText(packet).View());
    }
    out.Char('}');
}

// Writes members for an object the caller has opened. Kinds come in enum order, with those never
// seen left out.
void TallyJson(JsonText& out, const PacketTally& tally) {
    out.Key("kinds");
    out.Char('{');
    for (std::size_t i = 0; i < KindCount; ++i) {
        if (tally.byKind[i] != 0) {
            AddNumber(out, KindWord(static_cast<Kind>(i)),
                      static_cast<std::int64_t>(tally.byKind[i]));
        }
    }
    out.Char('}');
    out.Key("addresses");
    out.Char('{');
    // The map sorts its keys as text, so "loco 10" comes before "loco 3".
    for (const auto& [who, count] : tally.byAddress) {
        AddNumber(out, who, static_cast<std::int64_t>(count));
    }
    out.Char('}');
    // One packet can raise both "faulty" and "broken", since meaning and ending are counted
    // separately. The numbers are not parts of one sum.
    AddNumber(out, "faulty", static_cast<std::int64_t>(tally.faulty));
    AddNumber(out, "broken", static_cast<std::int64_t>(tally.broken));
    AddNumber(out, "cutOff", static_cast<std::int64_t>(tally.cutOff));
}

void LayoutJson(JsonText& out, const Layout& layout) {
    out.Raw("{\"locos\":[");
    bool first = true;
    // The key holds the long-address flag first and then the address, so short address 3 and long
    // address 3 are two locos here.
    for (const auto& [key, loco] : layout.Locos()) {
        // The objects are opened by hand, so the comma between them is added here for all but the
        // first.
        out.Raw(first ? "{" : ",{");
        first = false;
        AddNumber(out, "address", key.second);
        AddBool(out, "longAddress", key.first);
        if (loco.hasSpeed) AddSpeedJson(out, loco.speed);
        AddFunctionStates(out, 0, loco.functions);
        out.Char('}');
    }
    out.Raw("],\"accessories\":[");
    first = true;
    for (const auto& [key, accessory] : layout.Accessories()) {
        out.Raw(first ? "{" : ",{");
        first = false;
        AddNumber(out, "decoder", std::get<1>(key));
        AddNumber(out, "pair", std::get<2>(key));
        AddNumber(out, "address", accessory.userAddress);
        // An extended accessory has an aspect in place of an output and its active state, so only
        // one of the two shapes appears.
        if (accessory.extended) {
            AddNumber(out, "aspect", accessory.aspect);
        } else {
            AddNumber(out, "output", accessory.output);
            AddBool(out, "active", accessory.active);
        }
        out.Char('}');
    }
    out.Raw("],\"cvs\":[");
    first = true;
    for (const auto& [slot, cv] : layout.Cvs()) {
        out.Raw(first ? "{" : ",{");
        first = false;
        AddWord(out, "space", CvOwnerSpace(slot.owner));
        // In service mode the CV belongs to no address, so the owner's number is left out.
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
        // The bit number has a meaning only for the two bit operations.
        if (cv.op == CvOp::BitWrite || cv.op == CvOp::BitVerify) AddNumber(out, "bit", cv.bit);
        out.Char('}');
    }
    out.Raw("]}");
}

}  // namespace

void AppendMeaningJson(std::string& out, const Meaning& meaning,
                       std::span<const std::uint8_t> data) {
    JsonText json(out);
    MeaningJson(json, meaning, data);
}

void AppendPacketJson(std::string& out, const Packet& packet, const Reading& reading) {
    JsonText json(out);
    PacketJson(json, packet, reading);
}

void AppendTallyJson(std::string& out, const PacketTally& tally) {
    JsonText json(out);
    TallyJson(json, tally);
}

void AppendLayoutJson(std::string& out, const Layout& layout) {
    JsonText json(out);
    LayoutJson(json, layout);
}

}  // namespace packets
