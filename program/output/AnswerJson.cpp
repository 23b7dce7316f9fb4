/*
 * Builds JSON by appending to the caller's string, with no document tree behind it. The Append
 * functions write their keys in a fixed order and lean on small helpers for numbers, channels,
 * faults and cutouts. Nothing is checked or closed afterwards, so each function has to leave its
 * own braces, commas and quotes balanced. A fact that is absent is written as null or its key is
 * left out, depending on the key. Numbers go through to_chars, which ignores the locale, so a
 * decimal comma cannot get in.
 */
#include "output/AnswerJson.h"

#include <charconv>

#include "output/JsonLinesWriter.h"
#include "railcom/DatagramText.h"

namespace app {

namespace {

void Number(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the buffer cannot run short. to_chars writes no
    // terminating zero, which is why the end pointer bounds the append.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// As printf's "%.1f" writes it (to_chars with a precision is defined so), without the format.
void Micro(std::string& out, double us) {
    char text[48];
    const auto end = std::to_chars(text, text + sizeof text, us, std::chars_format::fixed, 1).ptr;
    out.append(text, end);
}

// codes, starts and symbols are parallel arrays: the same index in each belongs to the same
// received byte, so all three loops must run over the same codeCount.
void ChannelJson(std::string& out, const railcom::Channel& channel,
                 const railcom::PacketContext& context) {
    out += "{\"codes\":[";
    for (std::size_t i = 0; i < channel.codeCount; ++i) {
        if (i) out += ',';
        Number(out, channel.codes[i].code);
    }
    out += "],\"starts\":[";
    for (std::size_t i = 0; i < channel.codeCount; ++i) {
        if (i) out += ',';
        Number(out, channel.codes[i].start);
    }
    out += "],\"symbols\":[";
    for (std::size_t i = 0; i < channel.codeCount; ++i) {
        if (i) out += ',';
        const railcom::Symbol& s = channel.codes[i].symbol;
        // A symbol that carries a value is written as a JSON number and any other kind as its word
        // in quotes, so a reader tells them apart by the JSON type.
        if (s.kind == railcom::SymbolKind::Value) {
            Number(out, s.value);
        } else {
            out += '"';
            out += railcom::SymbolWord(s.kind);
            out += '"';
        }
    }
    out += "],\"datagrams\":[";
    bool first = true;
    for (const railcom::Datagram& d : channel.Datagrams()) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":";
        Number(out, d.id);
        out += ",\"name\":\"";
        out += railcom::DatagramWord(d.name);
        out += "\",\"value\":";
        Number(out, d.value);
        out += ",\"text\":";
        AppendJsonString(railcom::DatagramText(d, context), out);
        out += '}';
    }
    out += "]}";
}

// FaultJson asks for a limit only in its default case. A fault type that has no limit needs a case
// of its own there, because appending a null pointer to a string is undefined.
const char* LimitOf(railcom::AnswerFaultType type) {
    using T = railcom::AnswerFaultType;
    switch (type) {
        case T::CutoutEarly:
        case T::CutoutLate:
            return "26-32 us";
        case T::CutoutShort:
        case T::CutoutLong:
            return "454-488 us";
        default:
            return nullptr;
    }
}

// The keys after type and sample depend on the type: a faulty byte tells its channel, code and
// times, while a cutout outside its limits tells the measured time and the limit it missed.
void FaultJson(std::string& out, const railcom::AnswerFault& f) {
    using T = railcom::AnswerFaultType;
    out += "{\"type\":\"";
    out += railcom::AnswerFaultWord(f.type);
    out += "\",\"sample\":";
    Number(out, f.sample);
    switch (f.type) {
        case T::InvalidCode:
        case T::FramingError:
        case T::OutsideWindow:
            out += ",\"channel\":";
            Number(out, f.channel);
            out += ",\"code\":";
            Number(out, f.code);
            out += ",\"startUs\":";
            Micro(out, f.us);
            out += ",\"endUs\":";
            Micro(out, f.usEnd);
            break;
        case T::Ch1Collision:
            out += ",\"channel\":1,\"startUs\":";
            Micro(out, f.us);
            break;
        case T::Undecodable:
            out += ",\"channel\":";
            Number(out, f.channel);
            out += ",\"code\":";
            Number(out, f.code);
            out += ",\"startUs\":";
            Micro(out, f.us);
            break;
        case T::NoReply:
            // The channel is fixed text here, not read from the fault, and there is no time to
            // give for a reply that did not come.
            out += ",\"channel\":2";
            break;
        case T::NoCutout:
            break;
        default:
            out += ",\"us\":";
            Micro(out, f.us);
            out += ",\"limit\":\"";
            out += LimitOf(f.type);
            out += '"';
    }
    out += '}';
}

// {"endBit":...,"startUs":...}: where the cutout lay.
void AppendCutout(std::string& out, const railcom::CutoutAnswer& a) {
    out += "{\"endBit\":";
    Number(out, a.endBit);
    // With one probe the cutout's start is hidden in the level before it.
    out += ",\"start\":";
    // Both arms of the conditional must have the same type. Number returns nothing, so the cast
    // drops the string reference that += returns.
    a.startSeen ? Number(out, a.start) : void(out += "null");
    out += ",\"end\":";
    Number(out, a.end);
    out += ",\"startUs\":";
    a.startSeen ? Micro(out, a.startUs) : void(out += "null");
    out += ",\"endUs\":";
    Micro(out, a.endUs);
    out += '}';
}

}  // namespace

void AppendAnswerJson(std::string& out, const AnswerEvent& event) {
    const railcom::CutoutAnswer& a = event.answer;
    out += "{\"railcom\":";
    Number(out, a.index);
    out += ",\"packet\":";
    Number(out, a.packet);
    out += ",\"cutout\":";
    if (a.found) {
        AppendCutout(out, a);
    } else {
        out += "null";  // the end bit was followed by none (the no_cutout fault)
    }
    out += ",\"readable\":";
    out += a.readable ? "true" : "false";
    out += ",\"channel1\":";
    ChannelJson(out, a.channel1, event.context);
    out += ",\"channel2\":";
    ChannelJson(out, a.channel2, event.context);
    out += ",\"faults\":[";
    for (std::size_t i = 0; i < a.faultCount; ++i) {
        if (i) out += ',';
        FaultJson(out, a.faults[i]);
    }
    out += "],\"quirks\":[";
    bool first = true;
    // Walks the 16 flag bits from the lowest. Shifting the top bit out and cutting back to 16 bits
    // gives 0, which ends the loop. Quirks of 5 write two texts, for bits 1 and 4.
    for (std::uint16_t bit = 1; bit != 0; bit = static_cast<std::uint16_t>(bit << 1)) {
        if ((a.quirks & bit) == 0) continue;
        if (!first) out += ',';
        first = false;
        AppendJsonString(railcom::QuirkText(bit), out);
    }
    out += "]}";
}

void AppendAckJson(std::string& out, const AckEvent& event, U32 rateHz) {
    (void)rateHz;
    const railcom::AckVerdict& v = event.verdict;
    out += "{\"ack\":";
    Number(out, event.index);
    out += ",\"start\":";
    Number(out, v.pulse.start);
    out += ",\"end\":";
    Number(out, v.pulse.end);
    out += ",\"lengthUs\":";
    Micro(out, v.lengthUs);
    out += ",\"lengthOk\":";
    out += v.lengthOk ? "true" : "false";
    out += ",\"packet\":";
    // A pulse with no service-mode packet before it gets a null packet and no delayUs key at all,
    // as there is nothing to count the delay from.
    if (event.afterService) {
        Number(out, v.packet);
        out += ",\"delayUs\":";
        Micro(out, v.delayUs);
    } else {
        out += "null";
    }
    out += '}';
}

void AppendOperationJson(std::string& out, const OperationEvent& event) {
    const railcom::ServiceOperation& op = event.operation;
    out += "{\"service\":";
    AppendJsonString(op.text, out);
    out += ",\"firstPacket\":";
    Number(out, op.firstPacket);
    out += ",\"lastPacket\":";
    Number(out, op.lastPacket);
    out += ",\"packets\":";
    Number(out, op.packets);
    out += ",\"acknowledged\":";
    out += op.ack ? "true" : "false";
    // The ack object is there only when acknowledged is true; a reader must test that first.
    if (op.ack) {
        out += ",\"ack\":{\"start\":";
        Number(out, op.ack->pulse.start);
        out += ",\"lengthUs\":";
        Micro(out, op.ack->lengthUs);
        out += ",\"packet\":";
        Number(out, op.ack->packet);
        out += '}';
    }
    out += ",\"text\":";
    AppendJsonString(op.text + ": " + op.Outcome(), out);
    out += '}';
}

void AppendAnswerTotalsJson(std::string& out, const AnswerTotals& t) {
    out += "\"railcom\":{\"cutouts\":";
    Number(out, t.cutouts);
    out += ",\"readable\":";
    out += t.readable ? "true" : "false";
    out += ",\"answered\":";
    Number(out, t.answered);
    out += ",\"bytes\":";
    Number(out, t.bytes);
    out += ",\"datagrams\":";
    Number(out, t.datagrams);
    out += ",\"faults\":{";
    // The map is ordered by its key, so the same totals give the same text on every run.
    bool first = true;
    for (const auto& [type, count] : t.faults) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(type, out);
        out += ':';
        Number(out, count);
    }
    out += "},\"addresses\":{";
    first = true;
    for (const auto& [address, count] : t.addresses) {
        if (!first) out += ',';
        first = false;
        // JSON allows only strings as keys, so the address is put in quotes: address 3 answered
        // twice gives "3":2.
        out += '"';
        Number(out, address);
        out += "\":";
        Number(out, count);
    }
    out += "},\"acks\":";
    Number(out, t.pulses);
    out += ",\"operations\":";
    Number(out, t.operations);
    out += ",\"acknowledged\":";
    Number(out, t.acknowledged);
    // This brace must stay the last character written: AppendAnswerReportJson takes it off again
    // to add more keys to the same object.
    out += '}';
}

}  // namespace app
