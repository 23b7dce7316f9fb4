/*
 * Builds the text lines for a RailCom answer, a decoder acknowledgement and a finished operation.
 * An answer passes through ChannelText once per channel, then FaultText for each fault, and
 * AnswerText joins what is not empty into one line. The small helpers fix the units and the
 * rounding, and nothing here keeps state between calls.
 */
#include "output/AnswerText.h"

#include <charconv>

#include "railcom/DatagramText.h"

namespace app {

namespace {

// Numbers as printf's "%.0f" and "%.1f" write them (to_chars with a
// precision is defined so), without parsing a format each time.
void Fixed(std::string& text, double value, int decimals) {
    char digits[48];
    // to_chars writes no terminating zero, so the text ends at the returned pointer and is
    // appended as a range.
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    text.append(digits, end);
}

std::string Us(double us) {
    std::string text;
    Fixed(text, us, 0);
    return text + " µs";
}

std::string Range(double from, double to) {
    std::string text;
    Fixed(text, from, 0);
    text += '-';
    Fixed(text, to, 0);
    return text + " µs";
}

// Takes microseconds like its neighbours and divides here: 6000 gives "6.0 ms".
std::string Ms(double us) {
    std::string text;
    Fixed(text, us / 1000, 1);
    return text + " ms";
}

// Only the low eight bits count, always as two digits: 5 gives "05".
std::string Hex(unsigned byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(byte >> 4) & 0xF], Digits[byte & 0xF]};
}

// The channel's datagrams, and its special codes where no datagram took them.
std::string ChannelText(const railcom::Channel& channel, const railcom::PacketContext& context) {
    std::string text;
    auto add = [&text](const std::string& piece) {
        if (!text.empty()) text += ", ";
        text += piece;
    };
    std::size_t code = 0;
    std::size_t next = 0;
    // Walks codes and datagrams together, which relies on the datagrams being in order of
    // firstCode. With a datagram on codes 0 and 1 and a special symbol at 2, the datagram's text
    // comes first, then the symbol's word.
    const auto datagrams = channel.Datagrams();
    while (code < channel.codeCount) {
        if (next < datagrams.size() && datagrams[next].firstCode == code) {
            add(railcom::DatagramText(datagrams[next], context));
            code += datagrams[next].codeCount;
            ++next;
            continue;
        }
        const railcom::Symbol& s = channel.codes[code].symbol;
        // A plain value that no datagram took adds nothing to the line.
        if (s.kind != railcom::SymbolKind::Value) add(std::string(railcom::SymbolWord(s.kind)));
        ++code;
    }
    // A slip joins channel 1's byte in front: datagrams counted from it.
    for (; next < datagrams.size(); ++next) add(railcom::DatagramText(datagrams[next], context));
    return text;
}

std::string FaultText(const railcom::AnswerFault& f) {
    using T = railcom::AnswerFaultType;
    std::string text(railcom::AnswerFaultWord(f.type));
    switch (f.type) {
        case T::InvalidCode:
        case T::FramingError:
        case T::Undecodable:
            return text + " " + Hex(f.code) + " in ch" + std::to_string(f.channel) + " at " +
                   Us(f.us);
        case T::OutsideWindow:
            return text + " ch" + std::to_string(f.channel) + " byte at " + Range(f.us, f.usEnd);
        case T::Ch1Collision:
        case T::NoReply:
            return text;
        case T::NoCutout:
            return text + " after the end bit";
        case T::CutoutEarly:
        case T::CutoutLate:
            // The window is literal text here and in the case below, so a change to the limits has
            // to be repeated in both strings.
            return text + " (starts " + Us(f.us) + " after the end bit, 26-32)";
        case T::CutoutShort:
        case T::CutoutLong:
            return text + " (ends " + Us(f.us) + " after the end bit, 454-488)";
    }
    return text;
}

}  // namespace

std::string AnswerText(const AnswerEvent& event) {
    const railcom::CutoutAnswer& a = event.answer;
    std::string text;
    // Puts " | " between parts but not before the first, judging by whether text is still empty.
    auto part = [&text](const std::string& piece) {
        if (piece.empty()) return;
        text += text.empty() ? "" : " | ";
        text += piece;
    };
    const std::string ch1 = ChannelText(a.channel1, event.context);
    const std::string ch2 = ChannelText(a.channel2, event.context);
    if (!ch1.empty()) part("ch1 " + ch1);
    if (!ch2.empty()) part("ch2 " + ch2);
    std::string faults;
    for (const railcom::AnswerFault& f : a.Faults()) {
        faults += faults.empty() ? "" : ", ";
        faults += FaultText(f);
    }
    if (!faults.empty()) part("faults: " + faults);
    if (a.quirks) part("accepted: " + railcom::QuirkText(a.quirks));
    // The "RailCom " prefix goes on last, so that an empty text still means there was nothing to
    // tell.
    if (text.empty()) return "";
    return "RailCom " + text;
}

std::string AckText(const AckEvent& event) {
    const railcom::AckVerdict& v = event.verdict;
    std::string text = "ACK " + Ms(v.lengthUs);
    if (!v.lengthOk) text += " (not 5-7 ms)";
    // The delay and packet number appear only for an ACK marked afterService.
    if (event.afterService) text += ", " + Ms(v.delayUs) + " after packet " + std::to_string(v.packet);
    return text;
}

std::string OperationText(const OperationEvent& event) {
    return event.operation.text + ": " + event.operation.Outcome();
}

}  // namespace app
