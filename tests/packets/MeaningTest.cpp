// What packets mean: every row of the packet tables, service mode across
// packets, the layout state, the filters and the texts of faulty packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "packets/CutText.h"
#include "packets/FaultMeasurement.h"
#include "packets/LayoutText.h"
#include "packets/Meaning.h"
#include "packets/MeaningRows.h"
#include "packets/PacketBuilder.h"
#include "packets/PacketFilter.h"
#include "packets/PacketJson.h"
#include "packets/PacketReader.h"
#include "packets/PacketText.h"

namespace {

using namespace packets;

// Interprets the bytes without a PacketReader, so no earlier packet can colour the result: service
// mode comes from the choices alone. The JSON is a run of members without the braces around them.
std::string MeaningJson(const std::string& hex, const ReadingChoices& choices) {
    const std::vector<std::uint8_t> bytes = HexBytes(hex);
    std::string json;
    AppendMeaningJson(json, Interpret(bytes, choices), bytes);
    return json;
}

TEST(Meaning, EveryRowOfThePacketTables) {
    for (const MeaningRow& row : MeaningRows) {
        // The members are filled by position, so this order has to match their order in
        // ReadingChoices.
        const ReadingChoices choices{row.speedSteps, row.serviceMode, row.accessoryOffset};
        EXPECT_EQ(MeaningJson(row.bytes, choices), row.json)
            << row.bytes << " (" << row.speedSteps << " steps"
            << (row.serviceMode ? ", service mode)" : ")");
    }
}

TEST(Meaning, LogonCrcIsTheOneWiredCrc8) {
    const std::vector<std::uint8_t> check = HexBytes("0B 0A 00 00 8E 40 00 0D 67 00 01 00");
    EXPECT_EQ(LogonCrc(check), 0x4C);
    // A CRC of this kind, run over a message with its own CRC appended, comes to zero. A receiver
    // can therefore check a message without splitting the CRC off.
    std::vector<std::uint8_t> withCrc = check;
    withCrc.push_back(0x4C);
    EXPECT_EQ(LogonCrc(withCrc), 0x00);
}

TEST(Meaning, KindWordsReadBack) {
    // Relies on the kinds being numbered from 0 without gaps up to KindCount. A word shared by two
    // kinds would fail here, because the later one would read back as the earlier or the other way
    // round.
    for (std::size_t i = 0; i < KindCount; ++i) {
        Kind kind = Kind::Unknown;
        ASSERT_TRUE(KindOfWord(KindWord(static_cast<Kind>(i)), kind));
        EXPECT_EQ(static_cast<std::size_t>(kind), i);
    }
    Kind kind = Kind::Idle;
    EXPECT_FALSE(KindOfWord("nosuchkind", kind));
}

// Reads a list of packets one after another and gives the who-texts.
std::vector<std::string> ReadAll(PacketReader& reader, const std::vector<Packet>& list) {
    std::vector<std::string> out;
    for (const Packet& packet : list) {
        const Reading reading = reader.Read(packet);
        // The view is copied into a string at once, because the summary it looks into is a
        // temporary that is gone after this statement.
        out.push_back(std::string(PacketSummaryText(packet, reading).View()));
    }
    return out;
}

// 1 ms apart at 1 MHz.
std::vector<Packet> Spaced(const std::vector<std::string>& hexes, std::uint64_t first = 0) {
    std::vector<Packet> list;
    for (std::size_t i = 0; i < hexes.size(); ++i) {
        // Starts lie 6000 samples apart. A packet such as 02 90 takes 5000 of them, which leaves a
        // gap of 1000, far below the 20 ms that end service mode.
        list.push_back(WholePacket(hexes[i], first + i * 6000));
    }
    return list;
}

TEST(ServiceMode, EnteredAfterAResetAndLeftOnAnyOtherPacket) {
    PacketReader reader({}, 1'000'000);
    // The bytes 7C 00 03 come three times and change meaning with what went before: loco 124 at
    // first, a write to CV1 after the resets, and loco 124 again once the idle packet has ended
    // the session.
    const std::vector<std::string> got =
        ReadAll(reader, Spaced({"7C 00 03", "00 00", "00 00", "7C 00 03", "00 00", "78 03", "7F 08",
                                "FF 00", "7C 00 03"}));
    EXPECT_EQ(got,
              (std::vector<std::string>{"loco 124: unknown instruction",  // no reset before it
                                        "broadcast: decoder reset", "broadcast: decoder reset",
                                        "service: direct mode: write CV1 = 3",
                                        "broadcast: decoder reset",  // resets keep service mode
                                        "service: register mode: write register 1 (CV1) = 3",
                                        "service: factory reset (register 8 = 8)",
                                        "idle",  // leaves service mode
                                        "loco 124: unknown instruction"}));
}

TEST(ServiceMode, LeftAfterTwentyMillisecondsWithoutAPacket) {
    PacketReader reader({}, 1'000'000);
    std::vector<Packet> list = Spaced({"00 00", "74 1C 06"});
    // The pause counts from the end of one packet to the start of the next: 20,001 samples at 1
    // MHz are 20.001 ms, just over the limit. The same bytes, verify CV29 a moment earlier, then
    // address loco 116.
    list.push_back(WholePacket("74 1C 06", list.back().end + 20'001));
    EXPECT_EQ(ReadAll(reader, list),
              (std::vector<std::string>{"broadcast: decoder reset",
                                        "service: direct mode: verify CV29 = 6",
                                        "loco 116: unknown instruction"}));
}

TEST(ServiceMode, ForcedOnOrOffWhateverCameBefore) {
    ReaderChoices always;
    // Always does away with the need for a reset, but does not turn every packet into a service
    // one: 03 3F 9D still addresses loco 3.
    always.serviceMode = ServiceModeChoice::Always;
    PacketReader forced(always, 1'000'000);
    EXPECT_EQ(ReadAll(forced, Spaced({"78 03", "03 3F 9D"})),
              (std::vector<std::string>{"service: register mode: write register 1 (CV1) = 3",
                                        "loco 3: speed 28/126 forward"}));
    ReaderChoices never;
    // With Never, even the reset just before 78 03 opens no session, so the packet stays one for
    // loco 120.
    never.serviceMode = ServiceModeChoice::Never;
    PacketReader off(never, 1'000'000);
    EXPECT_EQ(ReadAll(off, Spaced({"00 00", "78 03"})),
              (std::vector<std::string>{"broadcast: decoder reset", "loco 120: factory test"}));
}

TEST(ServiceMode, APacketWithABadChecksumIsNoPacketToADecoder) {
    PacketReader reader({}, 1'000'000);
    std::vector<Packet> list = Spaced({"00 00", "03 3F 9D", "7C 00 03"});
    // Only the verdict is changed; the bytes stay those of a valid speed packet. If the reader
    // took it into account, the session would end and the third packet would be read as loco 124.
    list[1].checksum = ChecksumVerdict::Bad;
    const std::vector<std::string> got = ReadAll(reader, list);
    EXPECT_EQ(got[2], "service: direct mode: write CV1 = 3");
}

// A page holds four CVs, so page 2 register 1 is CV (2 - 1) * 4 + 1 = 5. The page is remembered
// from the write to register 6 and lasts through later packets of the session, so both 78 07 and
// 70 07 reach CV5. After the idle packet and a new reset, register 1 means CV1 again.
TEST(ServiceMode, PagedRegistersReachTheCvsOfThePageWritten) {
    PacketReader reader({}, 1'000'000);
    const std::vector<Packet> list =
        Spaced({"00 00", "7D 02", "78 07", "70 07", "7C 00 03", "FF 00", "00 00", "78 07"});
    EXPECT_EQ(ReadAll(reader, list),
              (std::vector<std::string>{
                  "broadcast: decoder reset", "service: register mode: write register 6 (page) = 2",
                  "service: paged mode: write CV5 = 7 (page 2 register 1)",
                  "service: paged mode: verify CV5 = 7 (page 2 register 1)",
                  "service: direct mode: write CV1 = 3", "idle",
                  "broadcast: decoder reset",  // a new session: no page written in it yet
                  "service: register mode: write register 1 (CV1) = 7"}));
    // A new reader goes through the first three packets again, since the third gets its page from
    // the second and its service mode from the first. Only the third one's JSON is kept.
    PacketReader again({}, 1'000'000);
    std::string json;
    for (std::size_t i = 0; i < 3; ++i) {
        const Reading reading = again.Read(list[i]);
        if (i == 2) AppendMeaningJson(json, reading.meaning, list[i].Data());
    }
    // The raw strings need a delimiter of their own: the text ends in a bracket and a quote, which
    // would close a plain raw string early.
    EXPECT_EQ(
        json,
        R"j("space":"service","kind":"service","mode":"register","cv":{"op":"write","number":5,"value":7},)j"
        R"j("register":1,"page":2,"text":"service: paged mode: write CV5 = 7 (page 2 register 1)")j");
}

// The reader comes by reference and keeps its state, so the caller can print the layout that these
// packets led to. Sample positions start at 0 again with each call.
std::vector<bool> Changes(PacketReader& reader, const std::vector<std::string>& hexes) {
    std::vector<bool> out;
    for (const Packet& packet : Spaced(hexes)) out.push_back(reader.Read(packet).changes);
    return out;
}

TEST(Layout, ChangesAreNewStatesAndCvAccessesNotRefreshes) {
    PacketReader reader({}, 1'000'000);
    // A state heard of for the first time counts as a change even if it is "off", as the first 03
    // B0 shows for F5-F8. The second 03 EC 00 03 counts too, since a CV access is an event and not
    // a state, yet the layout lists that CV once.
    EXPECT_EQ(Changes(reader,
                      {"03 3F 9D", "03 3F 9D", "03 3F 1D", "03 90", "03 90", "03 80", "A3 FE",
                       "A3 FE", "A3 F6", "03 EC 00 03", "03 EC 00 03", "FF 00", "03 B0", "03 B0"}),
              (std::vector<bool>{true, false, true, true, false, true, true, false, true, true,
                                 true, false, true, false}));
    std::ostringstream text;
    PrintLayout(reader.LayoutState(), text);
    EXPECT_EQ(text.str(),
              "layout:\n"
              "  loco 3                speed 28/126 reverse; F0-F8 off\n"
              "  accessory 140         decoder 35 pair 3: output 0 off\n"
              "  loco 3                CV1 = 3 (written)\n");
}

TEST(Layout, ABroadcastStopStopsEveryLocoSeen) {
    PacketReader reader({}, 1'000'000);
    // The second stop in a row changes nothing. The speed packet after it repeats the loco's
    // earlier speed but still counts, because the stop came between them. It frees loco 3 alone;
    // loco 16 stays stopped in its own direction, reverse, though the stop's byte 0x61 has the
    // direction bit set. The closing 00 80 then turns F0-F4 off for both.
    EXPECT_EQ(
        Changes(reader, {"00 61", "03 3F 9D", "C0 10 48", "00 61", "00 61", "03 3F 9D", "00 80"}),
        (std::vector<bool>{true, true, true, true, false, true, true}));
    std::ostringstream text;
    PrintLayout(reader.LayoutState(), text);
    EXPECT_EQ(text.str(),
              "layout:\n"
              "  loco 3                speed 28/126 forward; F0-F4 off\n"
              "  loco 16 (long)        emergency stop reverse (28 steps); F0-F4 off\n");

    // In 14 steps the stop's C bit is no F0 for every loco, nor is its direction theirs.
    ReaderChoices fourteen;
    // In 14 steps bit 0x10 of a speed byte carries F0, and 0x20 the direction. 0x44 has neither
    // set, 0x71 has both, so a careless copy of the broadcast would show forward and F0 on.
    fourteen.speedSteps = 14;
    PacketReader old(fourteen, 1'000'000);
    Changes(old, {"03 44", "00 71"});
    // PrintLayout adds to the stream, so the first layout has to go before the second is compared.
    text.str("");
    PrintLayout(old.LayoutState(), text);
    EXPECT_EQ(text.str(),
              "layout:\n"
              "  loco 3                emergency stop reverse (14 steps); F0 off\n");
}

TEST(Layout, AccessoryDecoder511ReachesEveryAccessorySeen) {
    PacketReader reader({}, 1'000'000);
    // BF 8F names pair 3, so it moves accessory 140 to output 1 and passes 133, which is pair 0,
    // by. BF 86 then switches off the output each of the two last had: 0 for 133, 1 for 140. BF 07
    // 00 sets the aspect of accessory 1, which 81 71 05 had put at 5.
    EXPECT_EQ(
        Changes(reader, {"A3 FE", "81 71 05", "A2 F8", "BF 8F", "BF 8F", "BF 86", "BF 07 00"}),
        (std::vector<bool>{true, true, true, true, false, true, true}));
    std::ostringstream text;
    PrintLayout(reader.LayoutState(), text);
    EXPECT_EQ(text.str(),
              "layout:\n"
              "  accessory 133         decoder 34 pair 0: output 0 off\n"
              "  accessory 140         decoder 35 pair 3: output 1 off\n"
              "  accessory 1           decoder 1 pair 0: aspect 0\n");
}

TEST(Layout, JsonListsLocosAccessoriesAndCvs) {
    PacketReader reader({}, 1'000'000);
    // The reset is there to open service mode, without which 74 1C 06 would address loco 116 and
    // no CV would be listed. Speed byte 0x64 holds 4 in its low bits, which in 28 steps is step 4
    // * 2 - 3 = 5.
    Changes(reader, {"C0 03 64", "81 71 05", "00 00", "74 1C 06"});
    std::string json;
    AppendLayoutJson(json, reader.LayoutState());
    EXPECT_EQ(
        json,
        R"({"locos":[{"address":3,"longAddress":true,"speed":{"steps":28,"direction":"forward","step":5,"stop":false,"emergency":false},"functions":{}}],)"
        R"("accessories":[{"decoder":1,"pair":0,"address":1,"aspect":5}],)"
        R"("cvs":[{"space":"service","number":29,"op":"verify","value":6}]})");
}

TEST(PacketTally, CountsByKindAndKeepsShortAndLongAddressesApart) {
    PacketReader reader({}, 1'000'000);
    std::vector<Packet> list = Spaced({"03 64", "C0 03 64", "C0 03 90", "03 60"});
    list[3].checksum = ChecksumVerdict::Bad;
    // The readings are dropped, as the reader counts while it reads. The bad packet goes into
    // "faulty" alone: it adds neither to the speed kind nor to loco 3, which both stay at what the
    // good packets gave.
    for (const Packet& packet : list) reader.Read(packet);
    std::string json;
    AppendTallyJson(json, reader.Tally());
    EXPECT_EQ(json,
              R"j("kinds":{"speed":2,"functions":1},"addresses":{"loco 3":1,"loco 3 (long)":2},)j"
              R"j("faulty":1,"broken":0,"cutOff":0)j");
}

// One filter and the verdict expected for each packet, in the order the test sends them. The two
// tests that use it send different lists, so the vector's places mean something else in each.
struct FilterCase {
    const char* name;
    PacketFilter filter;
    std::vector<bool>
        shown;  // for: loco 3 speed, loco 3 speed again, accessory 140, loco 3 CV1, bad
};

TEST(PacketFilter, PicksByAddressAccessoryCvKindAndChanges) {
    // Kinds added to one filter are alternatives: a packet of either kind passes.
    PacketFilter kinds;
    kinds.AddKind(Kind::Speed);
    kinds.AddKind(Kind::Accessory);
    PacketFilter changes;
    changes.changesOnly = true;
    // An address and an accessory are alternatives as well, since no packet is for both. Joined by
    // "and" they would let nothing through.
    PacketFilter both;
    both.address = 3;
    both.accessory = 140;
    // A CV, by contrast, narrows the address: of loco 3's packets only the CV1 write is left.
    PacketFilter cvOf3;
    cvOf3.address = 3;
    cvOf3.cv = 1;
    PacketFilter three;
    three.address = 3;
    PacketFilter four;
    four.address = 4;
    PacketFilter accessory;
    accessory.accessory = 140;
    const std::vector<FilterCase> cases = {
        {"none", {}, {true, true, true, true, true}},
        {"address", three, {true, true, false, true, false}},
        {"address of nobody", four, {false, false, false, false, false}},
        {"accessory", accessory, {false, false, true, false, false}},
        {"address or accessory", both, {true, true, true, true, false}},
        {"cv", cvOf3, {false, false, false, true, false}},
        {"kinds", kinds, {true, true, true, false, false}},
        {"changes", changes, {true, false, true, true, false}},
    };
    for (const FilterCase& c : cases) {
        // Each case needs a fresh reader. With a shared one the first speed packet would already
        // be known in the second round, and "changes" would no longer show it.
        PacketReader reader({}, 1'000'000);
        std::vector<Packet> list =
            Spaced({"03 3F 9D", "03 3F 9D", "A3 FE", "03 EC 00 03", "03 60"});
        list[4].checksum = ChecksumVerdict::Bad;
        std::vector<bool> shown;
        // Read runs for packets the filter then turns down too, so the reader's state follows the
        // whole stream and not just what is shown.
        for (const Packet& packet : list) shown.push_back(c.filter.Accepts(packet, reader.Read(packet)));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

// Accessory decoder 2 holds outputs 5-8: a CV write to the whole decoder
// concerns output 5 as much as one to output 5 alone.
TEST(PacketFilter, AccessoryOutputsTheirDecoderBytesAndText) {
    // Builds a filter from a function that sets its members, so that each case can stand in the
    // table with its filter in place.
    const auto filter = [](auto set) {
        PacketFilter f;
        set(f);
        return f;
    };
    const auto pattern = [](const char* text) {
        BytePattern p;
        std::string error;
        // An expectation and not an assertion, because gtest's ASSERT macros return without a
        // value and can't be used in a function that returns one.
        EXPECT_TRUE(BytePattern::Parse(text, p, error)) << error;
        return p;
    };
    // Shown for: decoder 2 CV write, output 5 on, output 6 on, output 5 CV
    // write, output 1 on, output 5 with a bad checksum.
    const std::vector<FilterCase> cases = {
        {"output 5", filter([](PacketFilter& f) { f.accessory = 5; }),
         {true, true, false, true, false, false}},
        {"output 2 of decoder 1", filter([](PacketFilter& f) { f.accessory = 2; }),
         {false, false, false, false, false, false}},
        {"decoder 2", filter([](PacketFilter& f) { f.decoder = 2; }),
         {true, true, true, true, false, false}},
        {"decoder 2 or loco 3", filter([](PacketFilter& f) {
             // A decoder and an address are alternatives, like an accessory and an address: the
             // result is that of decoder 2 alone, as no packet here is for loco 3.
             f.decoder = 2;
             f.address = 3;
         }),
         {true, true, true, true, false, false}},
        {"bytes, faulty packets too", filter([&](PacketFilter& f) { f.bytes = pattern("82 F?"); }),
         {true, true, true, true, false, true}},
        {"bytes past the first", filter([&](PacketFilter& f) { f.bytes = pattern("?? ?? EC 00"); }),
         {true, false, false, true, false, false}},
        {"more bytes than the packet", filter([&](PacketFilter& f) { f.bytes = pattern("82 F8 7A 00"); }),
         {false, false, false, false, false, false}},
        {"text, any case", filter([](PacketFilter& f) { f.grep = "WRITE cv1"; }),
         {true, false, false, true, false, false}},
        {"text and decoder", filter([](PacketFilter& f) {
             // Text and accessory must both hold. The CV writes concern output 5 but lack the
             // words, and packets for other outputs fail on the accessory, which leaves the second
             // packet.
             f.grep = "output 0 on";
             f.accessory = 5;
         }),
         {false, true, false, false, false, false}},
    };
    for (const FilterCase& c : cases) {
        PacketReader reader({}, 1'000'000);
        std::vector<Packet> list =
            Spaced({"82 F0 EC 00 05", "82 F8", "82 FA", "82 F8 EC 00 05", "81 F8", "82 F8"});
        list[5].checksum = ChecksumVerdict::Bad;
        std::vector<bool> shown;
        for (const Packet& packet : list) shown.push_back(c.filter.Accepts(packet, reader.Read(packet)));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(BytePattern, TwoDigitsAByteAndWildcards) {
    struct Row {
        const char* text;
        bool parses;
        const char* error;
    };
    // A question mark stands for one hex digit. Digits may be in either case, and a comma
    // separates bytes as well as a blank does. A lone digit is refused, not padded with a zero.
    const Row rows[] = {
        {"E? ?? 03", true, ""},
        {"e7,ff", true, ""},
        {"E", false, "'E' is not a byte"},
        {"E7 GG", false, "'GG' is not a byte"},
        {"  ", false, "no bytes to look for"},
    };
    for (const Row& row : rows) {
        BytePattern pattern;
        std::string error;
        EXPECT_EQ(BytePattern::Parse(row.text, pattern, error), row.parses) << row.text;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.text << ": " << error;
    }
    BytePattern pattern;
    std::string error;
    ASSERT_TRUE(BytePattern::Parse("E? ?? 03", pattern, error));
    // Matching starts at the first byte, and bytes after the pattern's end don't matter: E7 FF 03
    // 3F fits the three-byte pattern. D7 fails on its upper digit.
    const std::vector<std::uint8_t> loco = HexBytes("E7 FF 03 3F");
    const std::vector<std::uint8_t> other = HexBytes("D7 FF 03 3F");
    EXPECT_TRUE(pattern.Matches(loco));
    EXPECT_FALSE(pattern.Matches(other));
    // Both bytes present agree with the pattern, but the third is lacking, so there is no match.
    EXPECT_FALSE(pattern.Matches(std::span(loco).first(2)));
}

TEST(PacketText, FaultsOncePerKindAndPlace) {
    Packet packet = WholePacket("37 74");
    packet.checksum = ChecksumVerdict::Bad;
    // 0x37 XOR 0x74 = 0x43. The value is set by hand, since changing the verdict alone does not
    // fill it in.
    packet.expectedChecksum = 0x43;
    packet.preambleShort = true;
    packet.preambleBits = 9;
    Fault fault;
    fault.type = FaultType::BitTiming;
    // Faults count bytes from 0 and the text counts them from 1, so this one reads "in byte 2".
    // InPreamble is a mark for a place before the bytes.
    fault.byte = 1;
    packet.AddFault(fault);
    packet.AddFault(fault);
    fault.type = FaultType::OutOfProfile;
    fault.byte = InPreamble;
    packet.AddFault(fault);
    EXPECT_EQ(FaultText(packet).View(),
              "checksum BAD (expected 0x43); preamble 9: too few; bit timing in byte 2; out of "
              "profile in preamble");

    Packet broken;
    broken.preambleBits = 14;
    broken.broken = true;
    broken.AddByte(0x03);
    broken.AddByte(0x3F);
    fault.type = FaultType::Error;
    fault.byte = 2;
    // The text for a broken packet gives the count of bytes added and does not name this fault
    // separately.
    broken.AddFault(fault);
    EXPECT_EQ(FaultText(broken).View(), "broken after 2 bytes");
}

TEST(FaultMeasurement, SaysWhatWasMeasuredInMicroseconds) {
    struct Row {
        std::vector<double> us;
        const char* limit;
        const char* text;
    };
    // The fault's type is never set, so the wording rests on the widths and the limit. One width
    // is placed against its windows: 71 lies between 64 and 90, 50060 above 10000. A third width
    // is read as a skew when the limit is about that (66 - 58 = 8) and as a whole bit when it is
    // the sum (9900 + 9900 = 19800).
    const Row rows[] = {
        {{86}, "zero 90-10000 µs", "half-bit 86 µs outside zero 90-10000 µs"},
        {{71}, "one 52-64, zero 90-10000 µs",
         "half-bit 71 µs between the windows (one 52-64, zero 90-10000 µs)"},
        // A pause after the end bit: a width far past the windows, in whole µs.
        {{50060}, "one 52-64, zero 90-10000 µs",
         "half-bit 50060 µs above the windows (one 52-64, zero 90-10000 µs)"},
        {{58, 3058}, "", "halves 58 and 3058 µs, not of one class"},
        {{58.25, 66}, "", "halves 58.25 and 66 µs, not of one class"},
        {{58, 66, 8}, "6 µs", "halves 58 and 66 µs, skew 8 µs > 6 µs"},
        {{9900, 9900, 19800}, "12000 µs", "halves 9900 and 9900 µs, bit 19800 µs > 12000 µs"},
        {{}, "10 bits", "preamble 9 bits < 10"},
    };
    for (const Row& row : rows) {
        Fault fault;
        for (double us : row.us) fault.AddMicroseconds(us);
        fault.SetLimit(row.limit);
        ShortText text;
        // The 9 is the preamble's bit count. It shows up only in the last row, whose fault has no
        // widths.
        AddMeasurement(text, fault, 9);
        EXPECT_EQ(text.View(), row.text);
    }
}

TEST(PacketJson, WholeAndBrokenPackets) {
    PacketReader reader({}, 1'000'000);
    Packet packet = WholePacket("02 90", 100);
    packet.number = 7;
    Fault fault;
    fault.type = FaultType::BitTiming;
    fault.byte = 1;
    fault.sample = 2500;
    fault.AddMicroseconds(58);
    fault.AddMicroseconds(66.5);
    fault.SetLimit("halves within 6 us");
    packet.AddFault(fault);
    std::string json;
    // The bytes in the JSON include the checksum, 0x02 XOR 0x90 = 146. The fault's byte stays
    // counted from 0 here, unlike in the texts.
    AppendPacketJson(json, packet, reader.Read(packet));
    EXPECT_EQ(
        json,
        R"({"packet":7,"start":100,"end":5100,"preamble":14,"bytes":[2,144,146],"checksum":"ok",)"
        R"("faults":[{"type":"bit-timing","sample":2500,"byte":1,"us":[58,66.5],"limit":"halves within 6 us"}],)"
        R"("space":"loco","address":2,"longAddress":false,"kind":"functions",)"
        R"("functions":{"F0":true,"F1":false,"F2":false,"F3":false,"F4":false},)"
        R"("text":"loco 2: F0 on, F1-F4 off","changes":true})");

    Packet broken;
    broken.preambleBits = 14;
    broken.broken = true;
    broken.AddByte(0x03);
    // AppendPacketJson adds to the string, so the first object has to be cleared away. A broken
    // packet gets no checksum, meaning or "changes" members.
    json.clear();
    AppendPacketJson(json, broken, reader.Read(broken));
    EXPECT_EQ(
        json,
        R"({"packet":0,"start":0,"end":0,"preamble":14,"bytes":[3],"broken":true,"faults":[],)"
        R"("text":"broken after 1 byte"})");
}

// A faulty packet with a fault in each of its bytes says more than a table
// column holds, in µs (two bytes in UTF-8): the JSON carries every word, the
// table cuts between characters and says so.
// A packet copied into one reused from a longer packet with more faults
// reads as the packet itself, whatever the reused one held past its counts.
TEST(PacketJson, APacketCopiedIntoAReusedOneReadsAsItself) {
    Packet longer = WholePacket("C1 02 3F 8C 11 22 33 44 55 66", 10);
    for (int i = 0; i < 5; ++i) {
        Fault fault;
        fault.type = FaultType::OutOfProfile;
        fault.sample = 100 + static_cast<std::uint64_t>(i);
        fault.AddMicroseconds(70);
        fault.SetLimit("one 52-64 us");
        longer.AddFault(fault);
    }
    Packet shorter = WholePacket("03 90", 9000);
    shorter.number = 12;
    shorter.afterCutout = true;
    Fault one;
    one.type = FaultType::BitTiming;
    one.byte = 1;
    one.AddMicroseconds(58);
    shorter.AddFault(one);
    Packet broken;
    broken.number = 13;
    broken.broken = true;
    broken.AddByte(0x7F);

    // Covers fewer bytes and faults than the target held, none at all of the faults, and the same
    // number of both.
    for (const Packet* original : {&shorter, &broken, &longer}) {
        Packet reused = longer;
        CopyKept(reused, *original);
        std::string expected, copied;
        // Two readers, because one reader would take the second packet for a refresh and write
        // "changes" as false, and equal packets would give different JSON.
        PacketReader first({}, 1'000'000), second({}, 1'000'000);
        AppendPacketJson(expected, *original, first.Read(*original));
        AppendPacketJson(copied, reused, second.Read(reused));
        EXPECT_EQ(copied, expected);
        EXPECT_TRUE(std::equal(reused.Bytes().begin(), reused.Bytes().end(),
                               original->Bytes().begin(), original->Bytes().end()));
        ASSERT_EQ(reused.Faults().size(), original->Faults().size());
        EXPECT_EQ(reused.cutoutStart, original->cutoutStart);
        EXPECT_EQ(reused.faultsNotKept, original->faultsNotKept);
    }
}

TEST(PacketText, LongTextsWholeInJsonAndCutBetweenCharactersInTables) {
    PacketReader reader({}, 1'000'000);
    Packet packet = WholePacket("03 3F 9D 01 02 03 04 05 06 07 08 09");
    // Each fault sits in another byte, so none is merged with the one before and the text grows
    // past a table column.
    for (std::int16_t byte = 0; byte < 12; ++byte) {
        Fault fault;
        fault.type = FaultType::BitTiming;
        fault.byte = byte;
        fault.AddMicroseconds(58);
        fault.AddMicroseconds(66);
        packet.AddFault(fault);
    }
    packet.checksum = ChecksumVerdict::Bad;
    const std::string text(FaultText(packet).View());
    ASSERT_GT(text.size(), TableTextBytes);
    EXPECT_TRUE(text.ends_with("bit timing in byte 12: halves 58 and 66 µs, not of one class"))
        << text;
    std::string json;
    AppendPacketJson(json, packet, reader.Read(packet));
    // The µ is found in the JSON as its plain UTF-8 bytes: packet texts are not escaped byte by
    // byte as raw strings are.
    EXPECT_NE(json.find("\"text\":\"" + text + "\"}"), std::string::npos) << json;

    std::string scratch;
    // Moving the limit byte by byte lets the cut fall at many places in the text, inside a
    // two-byte µ among them.
    for (std::size_t max = 190; max <= TableTextBytes; ++max) {
        // The ellipsis is not in the text, so the result has to be put together in scratch. It is
        // good only until the next round uses scratch again.
        const std::string_view cut = CutText(text, max, scratch);
        ASSERT_LE(cut.size(), max);
        ASSERT_TRUE(cut.ends_with("…"));
        const std::string_view kept = cut.substr(0, cut.size() - std::string_view("…").size());
        EXPECT_EQ(text.substr(0, kept.size()), kept);
        // The kept part ends at a character's end: the next byte starts one.
        EXPECT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xC0, 0x80) << max;
        // The ellipsis takes 3 bytes, and a character that doesn't fit may cost up to 3 more. For
        // a limit of 190 the kept part is at most 187 bytes, and this check allows no fewer than
        // 183.
        EXPECT_GE(kept.size() + 4, max - 3);  // a character is at most 4 bytes
    }
    EXPECT_EQ(CutText("loco 3: speed", TableTextBytes, scratch), "loco 3: speed");

    Fault limited;  // a limit longer than a fault holds loses its last whole character
    // µ takes two bytes, so this is one byte more than LimitCapacity. What is kept stops before
    // the µ and holds no half of it.
    const std::string longLimit = std::string(Fault::LimitCapacity - 2, '9') + "µs";
    limited.SetLimit(longLimit);
    EXPECT_EQ(limited.Limit(), longLimit.substr(0, Fault::LimitCapacity - 2));
}

}  // namespace
