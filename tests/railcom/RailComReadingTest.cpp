// The detector's line read as UART bytes, the 4-of-8 code, and a cutout's
// bytes read into channels, datagrams and faults in the packet's context.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "railcom/CutoutReading.h"
#include "railcom/DatagramText.h"
#include "railcom/DetectorLine.h"
#include "railcom/FourOfEight.h"
#include "railcom/UartReader.h"

namespace railcom {
namespace {

// One byte to put on the detector line. Tables below fill it by position, so the order of the
// members matters; a case that leaves out the third gets a good stop bit.
struct SentByte {
    std::uint64_t us;  // start, from the end bit
    std::uint8_t code;
    bool framing = false;
};

// The end bit closes at 1000 us; bytes are placed from there.
constexpr std::uint64_t EndBitUs = 1000;

// Turns a list of bytes into line edges with SendByte and feeds them to a fresh UartReader, so the
// tests read bytes the way a capture delivers them, edge by edge. The bytes must be listed in time
// order, since the edges reach the reader in the order of the list.
std::vector<UartByte> ReadLine(const std::vector<SentByte>& sent, std::uint32_t rate,
                               std::int64_t jitterSamples = 0) {
    UartReader reader(rate);
    std::vector<UartByte> bytes;
    auto keep = [&bytes](const UartByte& b) { bytes.push_back(b); };
    // Counts edges over the whole line, not per byte, so the late edges keep alternating from one
    // byte into the next.
    int n = 0;
    for (const SentByte& s : sent) {
        SendByte(EndBitUs + s.us, s.code, s.framing, rate, [&](std::uint64_t sample, bool level) {
            // Every other edge seen jitterSamples late.
            const std::int64_t moved = (n++ % 2) ? jitterSamples : 0;
            // The sum is done signed so that a negative jitter would move an edge earlier instead
            // of wrapping.
            reader.Edge(static_cast<std::uint64_t>(static_cast<std::int64_t>(sample) + moved),
                        level, keep);
        });
    }
    // A byte such as 0xFF has no edge after its start bit, so time must be moved on for the last
    // byte to complete. The flush lies 2000 us after the end bit (sample 3000 at 1 MHz), later
    // than the bytes used here. The product needs 64 bits: 3000 * 24,000,000 is over 32.
    reader.Flush(std::uint64_t{EndBitUs + 2000} * rate / 1'000'000, keep);
    return bytes;
}

// Together the checks settle all 256 codes. There are 70 bytes with exactly four ones: 64 carry
// values, and the six listed one by one (two ACK, one NACK, one busy, two reserved) are the rest.
// Everything else must be Invalid.
TEST(FourOfEight, EveryValueRoundTripsAndOnlyFourBitCodesCarryMeaning) {
    std::set<std::uint8_t> codes;
    for (std::uint8_t v = 0; v < 64; ++v) {
        const std::uint8_t code = EncodeValue(v);
        EXPECT_EQ(std::popcount(code), 4) << int(v);
        const Symbol s = DecodeCode(code);
        EXPECT_EQ(s.kind, SymbolKind::Value);
        EXPECT_EQ(s.value, v);
        codes.insert(code);
    }
    // A set drops duplicates, so 64 entries prove that no two values share a code.
    EXPECT_EQ(codes.size(), 64U);
    EXPECT_EQ(DecodeCode(0x0F).kind, SymbolKind::Ack);
    EXPECT_EQ(DecodeCode(0xF0).kind, SymbolKind::Ack);
    EXPECT_EQ(DecodeCode(0x3C).kind, SymbolKind::Nack);
    EXPECT_EQ(DecodeCode(0xE1).kind, SymbolKind::Busy);
    EXPECT_EQ(DecodeCode(0xC3).kind, SymbolKind::Reserved);
    EXPECT_EQ(DecodeCode(0x87).kind, SymbolKind::Reserved);
    // The counter is wider than a byte because a std::uint8_t could never reach 256 and the loop
    // would not end.
    for (unsigned code = 0; code < 256; ++code) {
        if (std::popcount(code) != 4) {
            EXPECT_EQ(DecodeCode(static_cast<std::uint8_t>(code)).kind, SymbolKind::Invalid);
        }
    }
}

TEST(UartReader, ReadsBackToBackBytesAtRatesAboveTheLimit) {
    // Bytes take 40 us, so 90 and 130 touch, as do 200 to 320. The codes are the awkward ones:
    // 0xFF has no edge after its start bit, 0x00 holds the line low through all data bits, and
    // 0x80 and 0x01 would swap if the bit order were reversed.
    const std::vector<SentByte> sent = {{90, 0xA5}, {130, 0x0F}, {200, 0xFF}, {240, 0x00},
                                        {280, 0x80}, {320, 0x01}};
    // At 250 kbit/s the lowest rate gives 2.08 samples a bit, just above the limit of two; the
    // highest gives 96.
    for (std::uint32_t rate : {520'000U, 1'000'000U, 3'000'000U, 24'000'000U}) {
        const std::vector<UartByte> bytes = ReadLine(sent, rate);
        ASSERT_EQ(bytes.size(), sent.size()) << rate;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(bytes[i].code, sent[i].code) << rate << " byte " << i;
            EXPECT_FALSE(bytes[i].framingError);
            // Integer division rounds down: the byte at 90 us starts at 1090 us, which at 520 kHz
            // is sample 566.8 and is expected as 566.
            EXPECT_EQ(bytes[i].start, (EndBitUs + sent[i].us) * rate / 1'000'000);
        }
    }
}

TEST(UartReader, EdgesSeenNearlyHalfABitOffStillReadTheSameBytes) {
    // 4 samples a bit at 1 MHz: an edge a sample late keeps every boundary.
    const std::vector<SentByte> sent = {{90, 0x5A}, {130, 0xC6}};
    // Delaying every other edge makes the levels between edges alternately one sample longer and
    // shorter, so a single 4-sample bit is seen as 5 or 3 samples.
    const std::vector<UartByte> bytes = ReadLine(sent, 1'000'000, 1);
    ASSERT_EQ(bytes.size(), 2U);
    EXPECT_EQ(bytes[0].code, 0x5A);
    EXPECT_EQ(bytes[1].code, 0xC6);
}

TEST(UartReader, StopBitLowIsAFramingErrorAndTheNextByteStillReads) {
    // The second byte starts 70 us after the first should have ended, which leaves the line time
    // to go high again and make a new start edge.
    const std::vector<UartByte> bytes = ReadLine({{90, 0x3C, true}, {200, 0xAC}}, 1'000'000);
    ASSERT_EQ(bytes.size(), 2U);
    EXPECT_TRUE(bytes[0].framingError);
    // The data bits are still reported when the stop bit is bad; the flag is what marks the byte.
    EXPECT_EQ(bytes[0].code, 0x3C);
    EXPECT_FALSE(bytes[1].framingError);
    EXPECT_EQ(bytes[1].code, 0xAC);
}

TEST(UartReader, AGlitchShorterThanHalfABitIsNoByte) {
    UartReader reader(1'000'000);
    std::vector<UartByte> bytes;
    auto keep = [&bytes](const UartByte& b) { bytes.push_back(b); };
    // Low for one sample at 1 MHz, where half a bit is two. The flush at 500 is far more than a
    // byte's 40 samples later, so a byte wrongly begun here would have come out.
    reader.Edge(100, false, keep);
    reader.Edge(101, true, keep);
    reader.Flush(500, keep);
    EXPECT_TRUE(bytes.empty());
}

// The limit is exclusive: 250 kbit/s times two is 500,000, which is refused, and one more sample a
// second is accepted.
TEST(UartReader, ReadableRateIsAboveTwoSamplesABit) {
    EXPECT_FALSE(AnswersReadable(500'000));
    EXPECT_TRUE(AnswersReadable(500'001));
    EXPECT_TRUE(AnswersReadable(1'000'000));
}

// ---- one cutout read in context

struct Cutout {
    // Cases fill these members by position, so a new member belongs at the end, with a default.
    std::vector<SentByte> sent;
    std::vector<std::uint8_t> packet;  // without the error-detection byte
    // These defaults raise no cutout timing fault, so a case that gives bytes and a packet tests
    // the answer alone. The fault cases move them, for example to 40 and 440 for a late start and
    // an early end.
    double startUs = 29, endUs = 471;
    std::uint32_t rate = 1'000'000;
};

// Places the cutout on the same sample scale as ReadLine, measured from the same end bit.
// Fractions of a sample are dropped, so at 250 kHz each time can come out up to 4 us early.
CutoutTimes TimesOf(const Cutout& c) {
    CutoutTimes times;
    times.endBit = EndBitUs * c.rate / 1'000'000;
    times.start = static_cast<std::uint64_t>((EndBitUs + c.startUs) * c.rate / 1e6);
    times.end = static_cast<std::uint64_t>((EndBitUs + c.endUs) * c.rate / 1e6);
    return times;
}

// Takes the whole path from edges through bytes to channels, so a failure here may also come from
// UartReader or the 4-of-8 code.
CutoutAnswer Read(const Cutout& c) {
    return ReadCutout(TimesOf(c), ContextOf(c.packet), ReadLine(c.sent, c.rate), c.rate);
}

// The words keep the order in which the answer stores its faults, and the tests compare that order
// too.
std::vector<std::string> Faults(const CutoutAnswer& a) {
    std::vector<std::string> words;
    for (const AnswerFault& f : a.Faults()) words.emplace_back(AnswerFaultWord(f.type));
    return words;
}

// The packet is needed again for the text, because an answer does not say everything itself: the
// CV number of a POM answer comes from the packet that asked. The datagram's word is put in front,
// which is why an accessory error reads "error: error: ...".
std::vector<std::string> Texts(const Channel& channel, const std::vector<std::uint8_t>& packet) {
    std::vector<std::string> texts;
    for (const Datagram& d : channel.Datagrams()) {
        texts.push_back(std::string(DatagramWord(d.name)) + ": " +
                        DatagramText(d, ContextOf(packet)));
    }
    return texts;
}

// Two values make a 12-bit datagram: ID in the top 4 bits.
std::vector<SentByte> Twelve(std::uint64_t us, unsigned id, unsigned payload) {
    // The payload is not masked, so it must fit 8 bits or it would change the ID. ID 2 with
    // payload 3 gives 0x203, sent as the values 8 and 3.
    const unsigned bits = (id << 8) | payload;
    return {{us, EncodeValue(static_cast<std::uint8_t>(bits >> 6))},
            {us + 40, EncodeValue(static_cast<std::uint8_t>(bits & 0x3F))}};
}
std::vector<SentByte> Eighteen(std::uint64_t us, unsigned id, unsigned payload) {
    // Here the payload has 14 bits, and the first value holds the ID with the payload's top two.
    // ID 7 with 56 << 6 gives the values 28, 56 and 0.
    const unsigned bits = (id << 14) | payload;
    return {{us, EncodeValue(static_cast<std::uint8_t>(bits >> 12))},
            {us + 40, EncodeValue(static_cast<std::uint8_t>((bits >> 6) & 0x3F))},
            {us + 80, EncodeValue(static_cast<std::uint8_t>(bits & 0x3F))}};
}
// The bytes of b must come later than those of a, since nothing sorts them before ReadLine sends
// them.
std::vector<SentByte> Join(std::vector<SentByte> a, const std::vector<SentByte>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CutoutReading, DatagramsAreReadInTheContextOfThePacketBefore) {
    struct Case {
        const char* what;
        Cutout cutout;
        // An empty list means the channel must yield no datagram.
        std::vector<std::string> ch1, ch2;
    };
    // The same ID reads differently by packet: ID 3 after a loco packet is ext and ID 4 after an
    // accessory packet is stat1. The dyn payloads are a value shifted by six over an index, and
    // their scaling is checked too: raw 92 at index 46 must read 14.2 V, raw 75 at index 26 must
    // read 25 °C. The POM packet holds the CV number less one, so 0x07 is CV 8.
    const std::vector<Case> cases = {
        {"loco speed: address low in ch1, speed in ch2",
         {Join(Twelve(90, 2, 3), Eighteen(200, 7, (56 << 6) | 0)), {0x03, 0x3F, 0x9D}},
         {"adr_low: address low 3"},
         {"dyn: speed 56 km/h"}},
        {"POM read of CV 8 answered 145",
         {Join(Twelve(90, 1, 0), Twelve(200, 0, 145)), {0x03, 0xE4, 0x07, 0x00}},
         {"adr_high: address high: short address"},
         {"pom: CV 8 = 145"}},
        {"track voltage and temperature after a long address",
         {Join(Eighteen(200, 7, (92 << 6) | 46), Eighteen(320, 7, (75 << 6) | 26)),
          {0xC4, 0xD2, 0x3F, 0x80}},
         {},
         {"dyn: track voltage 14.2 V", "dyn: temperature 25 °C"}},
        {"accessory: service request in ch1, ID 4 is stat1 in ch2",
         {Join(Twelve(90, 0x8, 0x0C), Twelve(200, 4, 0x25)), {0x81, 0xF8}},
         {"srq: service request from extended accessory 12"},
         {"stat1: aspect 5, from real feedback"}},
        {"ID 3 after a loco packet is EXT in ch2",
         {Eighteen(200, 3, (9 << 8) | 40), {0x03, 0x60}},
         {},
         {"ext: container type 9 at 40"}},
        {"accessory error with more pending",
         {Twelve(200, 6, 0x42), {0x81, 0xF8}},
         {},
         {"error: error: overcurrent (more errors pending)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CutoutAnswer a = Read(c.cutout);
        EXPECT_EQ(Faults(a), std::vector<std::string>{});
        EXPECT_EQ(Texts(a.channel1, c.cutout.packet), c.ch1);
        EXPECT_EQ(Texts(a.channel2, c.cutout.packet), c.ch2);
    }
}

TEST(CutoutReading, XpomAndLogonAnswersJoinTheirBytes) {
    // XPOM read of CV 1..4 (24-bit CV number 0): four bytes back, sequence 2.
    std::vector<SentByte> xpom;
    const std::uint64_t bits = (std::uint64_t{10} << 32) | 0x03'00'7F'11;
    // The 4-bit ID and four data bytes make 36 bits, so six values, taken from the top with shifts
    // 30 down to 0. They start at 200 to 400 us, all in channel 2.
    for (int i = 0; i < 6; ++i) {
        xpom.push_back({200 + 40U * i, EncodeValue((bits >> (30 - 6 * i)) & 0x3F)});
    }
    const std::vector<std::uint8_t> read = {0x03, 0xE6, 0x00, 0x00, 0x00};
    CutoutAnswer a = Read({xpom, read});
    EXPECT_EQ(Texts(a.channel2, read),
              std::vector<std::string>{"xpom: sequence 2: CV 1 = 3, CV 2 = 0, CV 3 = 127, CV 4 = 17"});

    // Logon: 48 bits over both channels, ID 15, manufacturer 13, unique ID.
    const std::uint64_t logon = (std::uint64_t{15} << 44) | (std::uint64_t{13} << 32) | 0xDEADBEEF;
    std::vector<SentByte> both;
    for (int i = 0; i < 8; ++i) {
        // The first two values go out at 90 and 130 us in channel 1. From the third on, the 80
        // taken off cancels the two slots already counted, so i = 2 lands on 200 us and i = 7 on
        // 400 us.
        both.push_back({(i < 2 ? 90 : 200 - 80) + 40U * i,
                        EncodeValue((logon >> (42 - 6 * i)) & 0x3F)});
    }
    const std::vector<std::uint8_t> enable = {0xFE, 0xFF, 0x00, 0x00};
    a = Read({both, enable});
    EXPECT_EQ(Faults(a), std::vector<std::string>{});
    // The joined datagram is kept under channel 2, although its first 12 bits arrived in channel
    // 1.
    EXPECT_EQ(Texts(a.channel2, enable),
              std::vector<std::string>{"decoder_unique: logon: manufacturer 13, unique ID 0xDEADBEEF"});

    // After a logon assign: the decoder state, ID 13, field by field.
    const std::uint64_t state = (std::uint64_t{13} << 44) | (std::uint64_t{0xA5} << 36) |
                                (std::uint64_t{0x123} << 24) | (0xBEEF << 8) | 0x42;
    // The fields of 4, 8, 12, 16 and 8 bits fill the 48 bits exactly, and the count 0x123 is the
    // 291 expected below. The vector is emptied first, or the logon bytes would be sent again.
    both.clear();
    for (int i = 0; i < 8; ++i) {
        both.push_back({(i < 2 ? 90 : 200 - 80) + 40U * i,
                        EncodeValue((state >> (42 - 6 * i)) & 0x3F)});
    }
    const std::vector<std::uint8_t> assign = {0xFE, 0xE0, 0x0D, 0xAF, 0xFE, 0xD0, 0x0F,
                                              0xF8, 0x03, 0x6A};
    a = Read({both, assign});
    EXPECT_EQ(Faults(a), std::vector<std::string>{});
    EXPECT_EQ(Texts(a.channel2, assign),
              std::vector<std::string>{"decoder_state: decoder state: change flags 0xA5, change "
                                       "count 291, capabilities 0xBEEF, CRC 0x42"});
}

TEST(CutoutReading, FaultsAreFoundAndNamed) {
    const std::vector<std::uint8_t> loco = {0x03, 0x3F, 0x9D};
    const std::vector<std::uint8_t> pomRead = {0x03, 0xE4, 0x07, 0x00};
    struct Case {
        const char* what;
        Cutout cutout;
        // The complete list in order: an extra fault fails a case as much as a missing one.
        std::vector<std::string> faults;
    };
    // Two decoders' adr bytes at once: the line carries their AND.
    const std::uint8_t collided = EncodeValue(0x04) & EncodeValue(0x23);
    // Two different codes with four ones share at most three, so the collided byte is certain to
    // be invalid. Silence is a fault only after the POM read; the speed packet cases without bytes
    // list just the cutout's timing. In the last case 7 << 2 puts ID 7 into the first value, which
    // calls for three bytes, and two are there.
    const std::vector<Case> cases = {
        {"an invalid code in ch2", {{{200, 0xFF}, {240, EncodeValue(1)}}, loco},
         {"invalid_code", "undecodable"}},
        {"a framing error", {Join({{200, EncodeValue(0), true}}, {{240, EncodeValue(9)}}), loco},
         {"framing_error"}},
        {"a collision in ch1", {{{90, collided}, {130, EncodeValue(3)}}, loco},
         {"invalid_code", "ch1_collision"}},
        {"three bytes in ch1", {Join(Twelve(84, 2, 3), {{124 + 40, EncodeValue(1)}}), loco},
         {"outside_window", "ch1_collision"}},
        {"a ch2 byte past 454 us", {Twelve(400, 0, 5), loco}, {"outside_window"}},
        {"a byte in the gap between the channels", {{{186, EncodeValue(5)}, {226, EncodeValue(5)}}, loco},
         {"outside_window"}},
        {"no answer to a POM read", {{}, pomRead}, {"no_reply"}},
        {"a cutout that starts late and ends early", {{}, loco, 40, 440},
         {"cutout_late", "cutout_short"}},
        {"a cutout that starts early and ends late", {{}, loco, 20, 500},
         {"cutout_early", "cutout_long"}},
        {"an ID unknown to loco ch2", {Twelve(200, 5, 1), loco}, {"undecodable"}},
        {"a datagram longer than the bytes left", {{{200, EncodeValue(7 << 2)}, {240, EncodeValue(1)}}, loco},
         {"undecodable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Faults(Read(c.cutout)), c.faults);
    }
}

TEST(CutoutReading, QuirksOfRealDecodersAreAcceptedAndSaid) {
    const std::vector<std::uint8_t> loco = {0x03, 0x3F, 0x9D};
    const std::vector<std::uint8_t> pom = {0x03, 0xEC, 0x07, 0x05};
    struct Case {
        const char* what;
        Cutout cutout;
        // The quirk bit that must be set. Others may be set as well, since the test masks with
        // this one.
        std::uint16_t quirk;
        std::vector<std::string> ch2;
    };
    const std::vector<Case> cases = {
        {"EXT in two bytes", {Twelve(200, 3, 0x28), loco}, QuirkShortExt, {"ext: location 40 (short form)"}},
        {"POM padded with four NACKs",
         {Join(Twelve(200, 0, 5), {{280, NackCode}, {320, NackCode}, {360, NackCode}, {400, NackCode}}), pom},
         QuirkNackPadding, {"pom: CV 8 = 5"}},
        {"both ACK codes in a row", {{{200, AckCode}, {240, AckCodeOther}}, pom}, QuirkDoubleAck, {}},
        {"an address in ch2", {Twelve(200, 2, 3), loco}, QuirkAdrInCh2, {"adr_low: address low 3"}},
        {"two POM answers back to back", {Join(Twelve(200, 0, 5), Twelve(280, 0, 5)), pom}, QuirkTwoPom,
         {"pom: CV 8 = 5", "pom: CV 8 = 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CutoutAnswer a = Read(c.cutout);
        EXPECT_NE(a.quirks & c.quirk, 0);
        // A quirk is reported in place of a fault, so an accepted oddity must leave the fault list
        // empty.
        EXPECT_EQ(Faults(a), std::vector<std::string>{});
        EXPECT_EQ(Texts(a.channel2, c.cutout.packet), c.ch2);
        EXPECT_FALSE(QuirkText(a.quirks).empty());
    }
    // Channel 1 started late: its second byte spills into channel 2's side.
    // The two are read joined, and both bytes are outside their windows.
    const CutoutAnswer slip = Read({Join(Twelve(150, 2, 3), Eighteen(230, 7, 56 << 6)), loco});
    // The address bytes start at 150 and 190 us and the speed follows from 230 us. Both datagrams
    // are looked for in channel 2, where the joined address is kept.
    EXPECT_NE(slip.quirks & QuirkWindowSlip, 0);
    EXPECT_EQ(Faults(slip), (std::vector<std::string>{"outside_window", "outside_window"}));
    EXPECT_EQ(Texts(slip.channel2, loco),
              (std::vector<std::string>{"adr_low: address low 3", "dyn: speed 56 km/h"}));
}

// Every field a reading sets, the slots up to each count (a new field of the
// answer belongs here, and in CutoutAnswer::Reset).
void ExpectSameChannel(const Channel& a, const Channel& b) {
    EXPECT_EQ(a.seen, b.seen);
    // The counts must match before the loop indexes both arrays. A failed ASSERT returns from this
    // helper alone, so ExpectSame still goes on to compare the rest.
    ASSERT_EQ(a.codeCount, b.codeCount);
    for (std::size_t i = 0; i < a.codeCount; ++i) {
        EXPECT_EQ(a.codes[i].start, b.codes[i].start);
        EXPECT_EQ(a.codes[i].end, b.codes[i].end);
        EXPECT_EQ(a.codes[i].code, b.codes[i].code);
        EXPECT_EQ(a.codes[i].framingError, b.codes[i].framingError);
        EXPECT_EQ(a.codes[i].symbol.kind, b.codes[i].symbol.kind);
        EXPECT_EQ(a.codes[i].symbol.value, b.codes[i].symbol.value);
    }
    ASSERT_EQ(a.datagramCount, b.datagramCount);
    for (std::size_t i = 0; i < a.datagramCount; ++i) {
        EXPECT_EQ(a.datagrams[i].id, b.datagrams[i].id);
        EXPECT_EQ(a.datagrams[i].name, b.datagrams[i].name);
        EXPECT_EQ(a.datagrams[i].value, b.datagrams[i].value);
        EXPECT_EQ(a.datagrams[i].bits, b.datagrams[i].bits);
        EXPECT_EQ(a.datagrams[i].firstCode, b.datagrams[i].firstCode);
        EXPECT_EQ(a.datagrams[i].codeCount, b.datagrams[i].codeCount);
    }
}

void ExpectSame(const CutoutAnswer& a, const CutoutAnswer& b) {
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.packet, b.packet);
    EXPECT_EQ(a.endBit, b.endBit);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.startSeen, b.startSeen);
    EXPECT_EQ(a.startUs, b.startUs);
    EXPECT_EQ(a.endUs, b.endUs);
    EXPECT_EQ(a.readable, b.readable);
    ExpectSameChannel(a.channel1, b.channel1);
    ExpectSameChannel(a.channel2, b.channel2);
    EXPECT_EQ(a.faultsSeen, b.faultsSeen);
    EXPECT_EQ(a.quirks, b.quirks);
    ASSERT_EQ(a.faultCount, b.faultCount);
    for (std::size_t i = 0; i < a.faultCount; ++i) {
        EXPECT_EQ(a.faults[i].type, b.faults[i].type);
        EXPECT_EQ(a.faults[i].channel, b.faults[i].channel);
        EXPECT_EQ(a.faults[i].code, b.faults[i].code);
        EXPECT_EQ(a.faults[i].sample, b.faults[i].sample);
        EXPECT_EQ(a.faults[i].us, b.faults[i].us);
        EXPECT_EQ(a.faults[i].usEnd, b.faults[i].usEnd);
    }
}

// Guards the reading that writes into an existing answer: whatever an earlier cutout left there
// must not show. Each result is compared with one read into a fresh answer from the same bytes.
TEST(CutoutReading, ARunsCutoutsReadIntoOneAnswerReadAsEachAlone) {
    const std::vector<std::uint8_t> loco = {0x03, 0x3F, 0x9D};
    const std::vector<std::uint8_t> logon = {0xFE, 0x00};
    std::vector<SentByte> many;  // more codes and faults than an answer keeps
    for (unsigned i = 0; i < 10; ++i) many.push_back({90 + 40U * i, 0xFF});
    // Each after one that filled what the one before it left empty.
    const std::vector<Cutout> run = {
        {many, loco, 20, 500},
        {Join(Twelve(90, 2, 3), Eighteen(200, 7, 56 << 6)), loco},
        {{}, loco},
        {Join(Twelve(150, 2, 3), Eighteen(230, 7, 56 << 6)), loco},
        {Join(Twelve(90, 15, 0x12), Join(Twelve(200, 0, 0x34), Join(Twelve(280, 0, 0x56),
                                                                     Twelve(360, 0, 0x78)))),
         logon},
        {Twelve(90, 2, 3), loco, 29, 471, 250'000},
        {Join({{200, EncodeValue(0), true}}, Twelve(240, 0, 5)), {0x03, 0xE4, 0x07, 0x00}},
        {{}, {0x03, 0xE4, 0x07, 0x00}},
    };
    // Declared outside the loop on purpose, so each cutout is read over the remains of the one
    // before.
    CutoutAnswer reused;
    for (std::size_t i = 0; i < run.size(); ++i) {
        SCOPED_TRACE("cutout " + std::to_string(i));
        const Cutout& c = run[i];
        const std::vector<UartByte> bytes = ReadLine(c.sent, c.rate);
        for (const bool detector : {true, false}) {
            // A value no reading here should leave, so the comparison fails if the index is not
            // reset.
            reused.index = 99;
            reused.found = false;  // as a no_cutout answer leaves it
            ReadCutout(TimesOf(c), ContextOf(c.packet), bytes, c.rate, detector, reused);
            ExpectSame(reused, ReadCutout(TimesOf(c), ContextOf(c.packet), bytes, c.rate, detector));
        }
        // The inner loop ends with detector false. Reading once more with it true leaves this
        // cutout's full answer behind, so the next one starts from the leftovers the run was
        // ordered to give.
        ReadCutout(TimesOf(c), ContextOf(c.packet), bytes, c.rate, true, reused);
    }
}

TEST(CutoutReading, BelowTheReadableRateOnlyTheCutoutIsRead) {
    Cutout c{Twelve(90, 2, 3), {0x03, 0x3F, 0x9D}, 29, 471, 250'000};
    const CutoutAnswer a = Read(c);
    EXPECT_FALSE(a.readable);
    // The bytes were sent and went through UartReader, but at one sample a bit nothing of them may
    // reach the channels.
    EXPECT_EQ(a.channel1.seen + a.channel2.seen, 0);
    // The tolerance is one sample at 250 kHz. The end at 1471 us falls on sample 367 and the end
    // bit on 250, so 117 samples of 4 us give 468.
    EXPECT_NEAR(a.endUs, 471, 4);
}

}  // namespace
}  // namespace railcom
