/*
 * Sorts the bytes of one cutout into two channels by time, turns their codes into datagrams and
 * records what is wrong or unusual on the way. ReadCutout clears the answer and then runs the
 * Reader in a fixed order: Timing, Bytes, Datagrams, Reply. Bytes has to come before Datagrams
 * because it fills the channels and sets the collision flag that Datagrams tests. The free
 * functions above the Reader map an ID to a name and length and cut joined codes into ID and
 * payload. Faults and quirks gather in the answer, and reading goes on after most of them.
 */
#include "railcom/CutoutReading.h"

namespace railcom {

namespace {

using W = CutoutWindows;

// What an ID stands for in a context. The length counts 6-bit codes and includes the one that
// carries the ID, so 2 codes leave 8 payload bits and 6 codes leave 32.
struct DatagramKind {
    DatagramName name;
    std::uint8_t codes;  // 0: not known in this context
};

DatagramKind Channel1Kind(Target target, std::uint8_t id) {
    switch (id) {
        case 1:
            return {DatagramName::AdrHigh, 2};
        case 2:
            return {DatagramName::AdrLow, 2};
        case 3:
            return {DatagramName::Info1, 2};
        default:
            (void)target;
            // The name here is only a filler: the caller tests for zero codes before it uses the
            // name.
            return {DatagramName::Pom, 0};
    }
}

// The same ID can mean different things by target: 3 is Stat4 with two codes for an accessory but
// Ext with three codes otherwise. Targets other than Accessory share the second switch, where
// Logon differs at IDs 13 and 15.
DatagramKind Channel2Kind(Target target, std::uint8_t id) {
    if (target == Target::Accessory) {
        switch (id) {
            case 0:
                return {DatagramName::Pom, 2};
            case 1:
                return {DatagramName::AdrHigh, 2};
            case 2:
                return {DatagramName::AdrLow, 2};
            case 3:
                return {DatagramName::Stat4, 2};
            case 4:
                return {DatagramName::Stat1, 2};
            case 5:
                return {DatagramName::Time, 2};
            case 6:
                return {DatagramName::Error, 2};
            case 7:
                return {DatagramName::Dyn, 3};
            case 8:
            case 9:
            case 10:
            case 11:
                return {DatagramName::Xpom, 6};
            case 13:
                return {DatagramName::Block, 6};
            default:
                return {DatagramName::Pom, 0};  // 12 (test) has no length given
        }
    }
    switch (id) {
        case 0:
            return {DatagramName::Pom, 2};
        case 1:
            return {DatagramName::AdrHigh, 2};
        case 2:
            return {DatagramName::AdrLow, 2};
        case 3:
            return {DatagramName::Ext, 3};
        case 4:
            return {DatagramName::Info, 6};
        case 7:
            return {DatagramName::Dyn, 3};
        case 8:
        case 9:
        case 10:
        case 11:
            return {DatagramName::Xpom, 6};
        case 12:
            return {DatagramName::CvAuto, 6};
        // The eight codes in the Logon case fill both channels together, two and six. Channel2
        // therefore refuses a length of 8, and only Logon builds such a datagram.
        case 13:
            return {target == Target::Logon ? DatagramName::DecoderState : DatagramName::Block,
                    static_cast<std::uint8_t>(target == Target::Logon ? 8 : 6)};
        case 14:
            return {DatagramName::Search, 2};
        case 15:
            if (target == Target::Logon) return {DatagramName::DecoderUnique, 8};
            return {DatagramName::Pom, 0};
        default:
            return {DatagramName::Pom, 0};
    }
}

bool IsValue(const Code& code) { return code.symbol.kind == SymbolKind::Value; }

// The 6-bit values of codes [first, first + count) joined, most significant first.
std::uint64_t Join(std::span<const Code> codes, std::size_t first, std::size_t count) {
    std::uint64_t joined = 0;
    for (std::size_t i = 0; i < count; ++i) joined = (joined << 6) | codes[first + i].symbol.value;
    return joined;
}

// Splits joined codes into a 4-bit ID at the top and the payload below it. Codes 8 and 3 join to
// 515; with 8 payload bits the ID is 515 >> 8 = 2 and the value is 3. At least one code is needed,
// or the bit count would go below zero.
Datagram Make(std::span<const Code> codes, std::size_t first, std::size_t count,
              DatagramName name) {
    Datagram d;
    const std::uint64_t joined = Join(codes, first, count);
    d.bits = static_cast<std::uint8_t>(6 * count - 4);
    d.id = static_cast<std::uint8_t>(joined >> d.bits);
    d.value = joined & ((std::uint64_t{1} << d.bits) - 1);
    d.name = name;
    // This index counts within the span passed in. For a span joined from both channels, position
    // 0 is therefore the first code of channel 1.
    d.firstCode = static_cast<std::uint8_t>(first);
    d.codeCount = static_cast<std::uint8_t>(count);
    return d;
}

// Values in a row from first (stops at the first special or invalid code).
std::size_t ValuesFrom(std::span<const Code> codes, std::size_t first) {
    // A start at or past the end of the span gives 0, so callers need not check for an empty
    // channel first.
    std::size_t n = 0;
    while (first + n < codes.size() && IsValue(codes[first + n])) ++n;
    return n;
}

// Reports a run that gives no datagram by its first code alone; the codes after it get no fault of
// this type.
void Undecodable(CutoutAnswer& answer, std::uint8_t channel, const Code& code, double us) {
    AnswerFault fault;
    fault.type = AnswerFaultType::Undecodable;
    fault.channel = channel;
    fault.code = code.code;
    fault.sample = code.start;
    fault.us = us;
    answer.AddFault(fault);
}

// Keeps references to the times and the packet context, so both must outlive the reader. One
// instance serves one cutout.
class Reader {
public:
    Reader(const CutoutTimes& times, const PacketContext& context, std::uint32_t rate)
        : times(times), context(context), rate(rate) {}

    // Microseconds from the end bit's closing edge, negative for a sample before it. The samples
    // are unsigned, so the smaller is always subtracted from the larger: at 1 MHz, sample 990
    // against an end bit at 1000 gives -10 instead of a huge wrapped number.
    double Us(std::uint64_t sample) const {
        return sample >= times.endBit ? static_cast<double>(sample - times.endBit) * 1e6 / rate
                                      : -static_cast<double>(times.endBit - sample) * 1e6 / rate;
    }

    void Timing(CutoutAnswer& answer) const {
        answer.endBit = times.endBit;
        answer.start = times.start;
        answer.end = times.end;
        answer.startSeen = times.startSeen;
        answer.startUs = times.startSeen ? Us(times.start) : 0;
        answer.endUs = Us(times.end);
        // The limits themselves pass: a start at exactly 26 or 32 us is no fault, while 25 us is
        // early. A start that was not seen is left at 0 us and must not be judged, or it would
        // count as early.
        if (times.startSeen && answer.startUs < W::StartMin) {
            Timing(answer, AnswerFaultType::CutoutEarly, times.start, answer.startUs);
        } else if (times.startSeen && answer.startUs > W::StartMax) {
            Timing(answer, AnswerFaultType::CutoutLate, times.start, answer.startUs);
        }
        if (answer.endUs < W::EndMin) {
            Timing(answer, AnswerFaultType::CutoutShort, times.end, answer.endUs);
        } else if (answer.endUs > W::EndMax) {
            Timing(answer, AnswerFaultType::CutoutLong, times.end, answer.endUs);
        }
    }

    void Bytes(CutoutAnswer& answer, std::span<const UartByte> bytes) const {
        for (const UartByte& byte : bytes) {
            const Symbol symbol = DecodeCode(byte.code);
            const double from = Us(byte.start);
            const double to = Us(byte.end);
            // The start alone picks the channel. A byte from 182 to 222 us is thus put in channel
            // 1 and then fails that channel's end limit.
            const std::uint8_t channel = from < W::ChannelSplit ? 1 : 2;
            (channel == 1 ? answer.channel1 : answer.channel2).Add(byte.start, byte.end, byte.code,
                                                                   byte.framingError, symbol);
            // Invalid is the symbol of every byte without four 1 bits.
            if (symbol.kind == SymbolKind::Invalid) {
                // The three checks are independent, so one byte can be reported as invalid, badly
                // framed and outside its window at once.
                ByteFault(answer, AnswerFaultType::InvalidCode, channel, byte, from, to);
            }
            if (byte.framingError) {
                ByteFault(answer, AnswerFaultType::FramingError, channel, byte, from, to);
            }
            const bool inside = channel == 1 ? from >= W::Ch1Start && to <= W::Ch1End
                                             : from >= W::Ch2Start && to <= W::Ch2End;
            if (!inside) {
                ByteFault(answer, AnswerFaultType::OutsideWindow, channel, byte, from, to);
                const bool wide = channel == 1 ? from >= W::WideCh1Start && to <= W::Ch1End
                                               : from >= W::Ch2Start && to <= W::WideCh2End;
                // The quirk comes on top of the fault, not in place of it. A byte from 70 to 110
                // us starts before 80 but after 32, so it gets both; one that ends at 222 us in
                // channel 1 gets the fault only.
                if (wide) answer.quirks |= QuirkWideWindow;
            }
        }
        const Channel& ch1 = answer.channel1;
        // Two bytes are all that one answer puts in channel 1, so a third, or a code that is no
        // symbol, is taken as several decoders sending at once.
        bool collided = ch1.seen > 2;
        for (const Code& code : ch1.Codes()) {
            if (code.symbol.kind == SymbolKind::Invalid) collided = true;
        }
        if (collided) {
            AnswerFault fault;
            fault.type = AnswerFaultType::Ch1Collision;
            fault.channel = 1;
            fault.sample = ch1.codes[0].start;
            fault.us = Us(ch1.codes[0].start);
            answer.AddFault(fault);
        }
        collision = collided;
    }

    // Tries the readings that span both channels first, since each uses up codes that the separate
    // reading would otherwise take again. Only when neither fits are channel 1 and channel 2 read
    // on their own.
    void Datagrams(CutoutAnswer& answer) const {
        Channel& ch1 = answer.channel1;
        Channel& ch2 = answer.channel2;
        const bool ch1Whole = !collision && ch1.codeCount == 2 && ValuesFrom(ch1.Codes(), 0) == 2;
        // With fewer than six leading values in channel 2 the logon answer is incomplete and the
        // separate reading follows. There an ID of 13 or 15 ends as undecodable, because its
        // length is 8.
        if (context.target == Target::Logon && ch1Whole && ValuesFrom(ch2.Codes(), 0) >= 6) {
            Logon(answer);
            return;
        }
        if (!collision && ch1.codeCount == 1 && IsValue(ch1.codes[0]) && ch2.codeCount > 0) {
            // A window slip: the two channels read as one, as channel 2.
            answer.quirks |= QuirkWindowSlip;
            // One place more than a channel holds, for the code taken over from channel 1. With
            // one value there and five in channel 2, the six can form one whole Xpom datagram.
            std::array<Code, Channel::MaxCodes + 1> joined{};
            joined[0] = ch1.codes[0];
            for (std::size_t i = 0; i < ch2.codeCount; ++i) joined[i + 1] = ch2.codes[i];
            Channel2(answer, std::span<const Code>(joined.data(), ch2.codeCount + 1U));
            return;
        }
        if (ch1Whole) Channel1(answer);
        // Two codes that are not both values, or a lone code with nothing in channel 2 to join,
        // give no channel 1 datagram. Two codes after a collision are left out here because the
        // collision is already reported.
        if ((ch1.codeCount == 2 && !ch1Whole && !collision) ||
            (ch1.codeCount == 1 && ch2.codeCount == 0)) {
            Undecodable(answer, 1, ch1.codes[0], Us(ch1.codes[0].start));
        }
        Channel2(answer, ch2.Codes());
    }

    void Reply(CutoutAnswer& answer) const {
        // The test is on bytes seen, not on datagrams, so a reply that arrived but could not be
        // decoded does not count as missing. With no byte to point at, the fault is placed at the
        // end bit.
        if (context.cv == CvAccess::Read && answer.channel2.seen == 0) {
            AnswerFault fault;
            fault.type = AnswerFaultType::NoReply;
            fault.channel = 2;
            fault.sample = times.endBit;
            answer.AddFault(fault);
        }
    }

private:
    void Timing(CutoutAnswer& answer, AnswerFaultType type, std::uint64_t sample, double us) const {
        AnswerFault fault;
        fault.type = type;
        fault.sample = sample;
        fault.us = us;
        answer.AddFault(fault);
    }

    void ByteFault(CutoutAnswer& answer, AnswerFaultType type, std::uint8_t channel,
                   const UartByte& byte, double from, double to) const {
        AnswerFault fault;
        fault.type = type;
        fault.channel = channel;
        fault.code = byte.code;
        fault.sample = byte.start;
        fault.us = from;
        fault.usEnd = to;
        answer.AddFault(fault);
    }

    void Channel1(CutoutAnswer& answer) const {
        std::span<const Code> codes = answer.channel1.Codes();
        if (context.target == Target::Accessory) {
            // A service request carries no ID: all twelve bits are the request.
            Datagram d = Make(codes, 0, 2, DatagramName::Srq);
            // Make has already taken the top four bits as an ID, so the value is joined again in
            // full. Codes 0x20 and 0x05 give 0x805, where Make alone would have left ID 8 and
            // value 5.
            d.value = Join(codes, 0, 2);
            d.bits = 12;
            d.id = 0;
            answer.channel1.AddDatagram(d);
            return;
        }
        // The ID is the upper four of the code's six bits: a value of 11 gives ID 2, and its low
        // two bits begin the payload.
        const std::uint8_t id = codes[0].symbol.value >> 2;
        const DatagramKind kind = Channel1Kind(context.target, id);
        if (kind.codes == 0) {
            Undecodable(answer, 1, codes[0], Us(codes[0].start));
            return;
        }
        answer.channel1.AddDatagram(Make(codes, 0, 2, kind.name));
    }

    // Relies on Datagrams having checked for two values in channel 1 and at least six at the start
    // of channel 2; the fixed copies below do not check again.
    void Logon(CutoutAnswer& answer) const {
        std::array<Code, 8> joined{};
        for (std::size_t i = 0; i < 2; ++i) joined[i] = answer.channel1.codes[i];
        for (std::size_t i = 0; i < 6; ++i) joined[i + 2] = answer.channel2.codes[i];
        std::span<const Code> codes(joined.data(), joined.size());
        const std::uint8_t id = codes[0].symbol.value >> 2;
        const DatagramKind kind = Channel2Kind(Target::Logon, id);
        if (kind.codes != 8) {
            Undecodable(answer, 1, codes[0], Us(codes[0].start));
            return;
        }
        answer.channel2.AddDatagram(Make(codes, 0, 8, kind.name));
        // What follows the six used codes is scanned for quirks only, up to the first value; no
        // further datagram is read from it.
        const std::span<const Code> rest = answer.channel2.Codes().subspan(6);
        Specials(answer, rest, 0, rest.size());
    }

    // Acknowledgements and padding between datagrams; returns where a value begins.
    std::size_t Specials(CutoutAnswer& answer, std::span<const Code> codes, std::size_t i,
                         std::size_t n) const {
        // Invalid codes are passed over here too, since they are not values; Bytes has already
        // reported them.
        while (i < n && !IsValue(codes[i])) {
            const SymbolKind kind = codes[i].symbol.kind;
            if (kind == SymbolKind::Ack && i + 1 < n && codes[i + 1].symbol.kind == SymbolKind::Ack) {
                answer.quirks |= QuirkDoubleAck;
            }
            // Looks at the last datagram stored, so a NACK counts as padding only when a Pom
            // datagram came before it, not when it stands alone.
            if (kind == SymbolKind::Nack && answer.channel2.datagramCount > 0 &&
                answer.channel2.datagrams[answer.channel2.datagramCount - 1].name ==
                    DatagramName::Pom) {
                answer.quirks |= QuirkNackPadding;
            }
            ++i;
        }
        return i;
    }

    // Walks the codes from datagram to datagram. Each pass moves forward by at least one code or
    // returns, which is what ends the loop.
    void Channel2(CutoutAnswer& answer, std::span<const Code> codes) const {
        const std::size_t n = codes.size();
        std::size_t i = 0;
        while (true) {
            i = Specials(answer, codes, i, n);
            if (i >= n) return;
            const std::uint8_t id = codes[i].symbol.value >> 2;
            const DatagramKind kind = Channel2Kind(context.target, id);
            std::size_t length = kind.codes;
            const std::size_t values = ValuesFrom(codes, i);
            // Without a usable length the start of the next datagram cannot be found, so the rest
            // of the channel is given up.
            if (length == 0 || length == 8) {
                Undecodable(answer, 2, codes[i], Us(codes[i].start));
                return;
            }
            // Values are counted up to the next special code or the end. Codes 0x0C and 0x05
            // followed by an ACK thus make an Ext with 8 payload bits and value 5.
            if (kind.name == DatagramName::Ext && values == 2) {
                answer.quirks |= QuirkShortExt;
                length = 2;
            }
            if (values < length) {
                Undecodable(answer, 2, codes[i], Us(codes[i].start));
                // Skips the whole broken run and resumes at the special code after it. A single
                // Pom value before an ACK costs one fault, and datagrams behind the ACK are still
                // read.
                i += values;
                continue;
            }
            const Datagram d = Make(codes, i, length, kind.name);
            if (d.name == DatagramName::AdrHigh || d.name == DatagramName::AdrLow) {
                answer.quirks |= QuirkAdrInCh2;
            }
            // Has to come before the new datagram is added, or it would be compared with itself.
            if (d.name == DatagramName::Pom && answer.channel2.datagramCount > 0 &&
                answer.channel2.datagrams[answer.channel2.datagramCount - 1].name ==
                    DatagramName::Pom) {
                answer.quirks |= QuirkTwoPom;
            }
            answer.channel2.AddDatagram(d);
            i += length;
        }
    }

    const CutoutTimes& times;
    const PacketContext& context;
    std::uint32_t rate;
    // Set by Bytes and read by Datagrams. It is mutable because both are const methods, so one
    // reader must not be shared between threads.
    mutable bool collision = false;
};

}  // namespace

void ReadCutout(const CutoutTimes& times, const PacketContext& context,
                std::span<const UartByte> bytes, std::uint32_t sampleRateHz, bool detector,
                CutoutAnswer& answer) {
    // The caller may pass an answer still filled from an earlier cutout, and the later steps add
    // to channels, faults and quirks.
    answer.Reset();
    Reader reader(times, context, sampleRateHz);
    reader.Timing(answer);
    answer.readable = AnswersReadable(sampleRateHz);
    if (!answer.readable || !detector) return;
    reader.Bytes(answer, bytes);
    reader.Datagrams(answer);
    reader.Reply(answer);
}

CutoutAnswer ReadCutout(const CutoutTimes& times, const PacketContext& context,
                        std::span<const UartByte> bytes, std::uint32_t sampleRateHz,
                        bool detector) {
    CutoutAnswer answer;
    ReadCutout(times, context, bytes, sampleRateHz, detector, answer);
    return answer;
}

}  // namespace railcom
